/*
 * Builds the options dialog from tabbed pages, each of which copies its stored settings into
 * members, shows them in controls, takes them back and writes them out. A page goes through
 * showFirstTime(), which reads the settings on the first visit, then takeValues() and
 * writeSettings(). The sheet calls takeValues() when a tab is left and again on OK, and writes
 * only after every visited page has passed, so a rejected number leaves the stored settings as
 * they were. A failed check travels back as an IntegerProblem naming the field and the message,
 * and the sheet brings that page to the front before the page reports it. Flags guard against the
 * signals that the code's own changes to slider and tabs send.
 */
#include "ui/options_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "config/settings_table.h"
#include "frontend/document_type.h"
#include "frontend/view.h"
#include "ui/dialog_units.h"
#include "ui/group_frame.h"
#include "ui/window_dialogs.h"

namespace docmint::ui {

namespace {

// The bounds the "General" page holds the page numbers to.
constexpr int kFirstPageNumber = 1;
// The upper bound is the default of the "To" setting itself, so an untouched default passes the
// check in takeValues().
constexpr int kLastPageNumber = setting::kPageTo.defaultNumber;

// Every page is laid out in dialog units of this font.
QFont pageFont() { return standInFont(QStringLiteral("MS Sans Serif"), 8); }

// Returns the control it was given, so creating, naming and placing fit in one expression. The ids
// are unique within one page only: "1004", "1042" and "1048" each occur on two pages, so a lookup
// by object name has to start from the page, not from the sheet.
template <typename Control>
Control *place(Control *control, const char *id, const QRect &where) {
    if (id != nullptr) control->setObjectName(QString::fromLatin1(id));
    control->setGeometry(where);
    return control;
}

QLabel *label(const QString &text, QWidget *parent, const QRect &where) {
    auto *caption = new QLabel(text, parent);
    caption->setGeometry(where);
    return caption;
}

GroupFrame *group(const QString &title, QWidget *parent, const QRect &where) {
    auto *box = new GroupFrame(title, parent);
    box->setGeometry(where);
    box->lower();  // the controls inside are its siblings, drawn over it
    return box;
}

}  // namespace

// Yields the field's number when it is an integer from low to high, both included; otherwise it
// fills `problem` and yields nothing. Spaces around the number and a leading sign are accepted, so
// " +12 " gives 12, while an empty field or "1.5" gets the first message. On success `problem` is
// left untouched, so callers pass one that is still empty.
std::optional<int> integerIn(QLineEdit *field, int low, int high,
                             std::optional<IntegerProblem> &problem) {
    static const QRegularExpression integer(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    const QRegularExpressionMatch match = integer.match(field->text());
    if (!match.hasMatch()) {
        problem = IntegerProblem{field, QStringLiteral("Please enter an integer.")};
        return std::nullopt;
    }
    // Digits beyond the range of int are held at its ends, which lie outside every range here.
    long long value = 0;
    // The cap is applied at each digit, not once at the end: the product then stays near 10 * 2^40
    // at most, well inside long long, however many digits were typed. Twenty nines end at
    // 1099511627776 and fail the range check instead of wrapping round to a number that might
    // pass.
    for (QChar digit : match.captured(2))
        value = std::min(value * 10 + digit.digitValue(), 1LL << 40);
    // The sign comes after the cap, so a long negative number stops at -2^40, which is below every
    // int, and is refused as well.
    if (match.captured(1) == QStringLiteral("-")) value = -value;
    if (value < low || value > high) {
        problem = IntegerProblem{
            field, QStringLiteral("Please enter an integer between %1 and %2.").arg(low).arg(high)};
        return std::nullopt;
    }
    // The narrowing loses nothing, since the value now lies between two ints.
    return static_cast<int>(value);
}

// ---- OptionsPage -------------------------------------------------------------------------------

OptionsPage::OptionsPage(WindowDialogs &dialogs, QWidget *parent)
    : QWidget(parent), dialogs(dialogs) {
    // Set in the base constructor because the derived constructors measure font() for their dialog
    // units; set later, the controls would be laid out in units of another font.
    setFont(pageFont());
}

// Reads the settings on the first visit only. Coming back to a tab must not read them again, or
// the changes made there and not yet written would be lost.
void OptionsPage::showFirstTime() {
    if (shown) return;
    shown = true;
    readSettings();
}

// Shows the message first, then puts the focus in the field with its whole text selected, so that
// typing replaces the refused entry. The page should be the current tab by then, since a field on
// a hidden page cannot take the focus; the sheet switches back before calling this.
void OptionsPage::report(const IntegerProblem &problem) {
    dialogs.showMessage(window(),
                        {problem.message.toStdString(), kProgramTitle, Buttons::Ok, Icon::Warning});
    problem.field->setFocus();
    problem.field->selectAll();
}

// ---- "General" ---------------------------------------------------------------------------------

COptionsDlg::COptionsDlg(WindowDialogs &dialogs, QWidget *parent) : OptionsPage(dialogs, parent) {
    const DialogUnits units(font());
    setMinimumSize(units.size(176, 161));

    group(QStringLiteral("Page Range"), this, units.rect(7, 7, 162, 54));
    rangeType = place(new QComboBox(this), "1003", units.rect(14, 20, 148, 14));
    rangeType->addItems({QStringLiteral("All"), QStringLiteral("Selected Pages")});
    label(QStringLiteral("From:"), this, units.rect(14, 42, 22, 8));
    from = place(new QLineEdit(this), "1004", units.rect(38, 40, 44, 12));
    label(QStringLiteral("To:"), this, units.rect(92, 42, 14, 8));
    to = place(new QLineEdit(this), "1005", units.rect(108, 40, 54, 12));

    group(QStringLiteral("Output Options"), this, units.rect(7, 67, 162, 68));
    // The label is made with an empty rectangle because place() gives it its real one along with
    // its id.
    place(label(QStringLiteral("Output Zoom"), this, {}), "1030", units.rect(14, 80, 80, 8));
    zoomText = place(label(QStringLiteral("100%"), this, {}), "1018", units.rect(122, 80, 40, 8));
    zoomText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zoom = place(new QSlider(Qt::Horizontal, this), "1006", units.rect(14, 92, 148, 15));
    zoom->setRange(setting::kZoomRatio.low, setting::kZoomRatio.high);
    zoom->setTickPosition(QSlider::NoTicks);
    viewAfterConvert = place(new QCheckBox(QStringLiteral("View after convert"), this), "1011",
                             units.rect(14, 115, 148, 10));

    // Below the groups: the type of the documents written, in the order of its stored index.
    label(QStringLiteral("Document type"), this, units.rect(7, 143, 56, 8));
    documentType = place(new QComboBox(this), "1048", units.rect(65, 141, 104, 14));
    documentType->addItems({QStringLiteral("Word 97-2003 (.doc)"), QStringLiteral("Word (.docx)")});

    // activated is sent only for a choice by the user, so showValues() can set the combo box
    // without ending up in rangeTypeChosen(). valueChanged is also sent when the program moves the
    // slider, which is why zoomMoved() needs the `reading` flag.
    connect(rangeType, &QComboBox::activated, this, &COptionsDlg::rangeTypeChosen);
    connect(zoom, &QSlider::valueChanged, this, &COptionsDlg::zoomMoved);
}

void COptionsDlg::readSettings() {
    m_nZoom = readInteger(setting::kZoomRatio);
    // This value has no control on the page. It is read here only so that writeSettings() puts the
    // same number back.
    m_nJpgQuality = readInteger(setting::kJpgQuality);
    // The conversion takes any type but 1 for "All"; the page shows it so.
    m_idxPageRangeType = readInteger(setting::kPageRangeType) == 1 ? 1 : 0;
    m_nFrom = readInteger(setting::kPageFrom);
    m_nTo = readInteger(setting::kPageTo);
    m_bPreview = readFlag(setting::kViewAfterConvert);
    // The conversion takes any type but 1 for ".doc"; the page shows it so.
    m_idxDocumentType = static_cast<int>(documentTypeOf(readInteger(setting::kDocumentType)));
    // The values go in first, because enableRange() looks at the combo box and not at the member.
    showValues();
    enableRange();
}

void COptionsDlg::showValues() {
    // Without this flag setValue() below would reach zoomMoved(), whose takeValues() copies
    // controls not yet filled back into the members. With ".docx" stored as index 1 and the combo
    // box still at 0, m_idxDocumentType would fall to 0 before its turn came, and the page would
    // show ".doc".
    reading = true;
    rangeType->setCurrentIndex(m_idxPageRangeType);
    from->setText(QString::number(m_nFrom));
    to->setText(QString::number(m_nTo));
    zoom->setValue(m_nZoom);
    // Taken from the slider, not from m_nZoom: the slider holds a value outside its range at the
    // nearest end, and the text has to agree with what it shows.
    zoomText->setText(QStringLiteral("%1%").arg(zoom->value()));
    viewAfterConvert->setChecked(m_bPreview);
    documentType->setCurrentIndex(m_idxDocumentType);
    reading = false;
}

// Copies the controls into the members and stops at the first number that fails. The members
// before that point are already updated by then: with a bad "To", the range type and "From" are
// new while the zoom, the check box and the document type keep their earlier values. Both page
// numbers are checked whichever range type is chosen.
std::optional<IntegerProblem> COptionsDlg::takeValues() {
    std::optional<IntegerProblem> problem;
    m_idxPageRangeType = rangeType->currentIndex();
    if (auto value = integerIn(from, kFirstPageNumber, kLastPageNumber, problem))
        m_nFrom = *value;
    else
        return problem;
    if (auto value = integerIn(to, kFirstPageNumber, kLastPageNumber, problem))
        m_nTo = *value;
    else
        return problem;
    m_nZoom = zoom->value();
    m_bPreview = viewAfterConvert->isChecked();
    m_idxDocumentType = documentType->currentIndex();
    return std::nullopt;
}

// Writes the members, not the controls, so a successful takeValues() has to come first; accept()
// sees to that order.
void COptionsDlg::writeSettings() const {
    writeInteger(setting::kPageRangeType, m_idxPageRangeType);
    writeInteger(setting::kPageFrom, m_nFrom);
    writeInteger(setting::kPageTo, m_nTo);
    writeInteger(setting::kZoomRatio, m_nZoom);
    writeInteger(setting::kJpgQuality, m_nJpgQuality);
    writeFlag(setting::kViewAfterConvert, m_bPreview);
    // Written after the page's other settings.
    writeInteger(setting::kDocumentType, m_idxDocumentType);
}

void COptionsDlg::enableRange() {
    const bool selected = rangeType->currentIndex() == 1;
    from->setEnabled(selected);
    to->setEnabled(selected);
}

// takeValues() copies the range type before it checks the numbers, so the choice is kept even when
// a page number is refused, and the two fields are enabled or disabled to match it either way.
void COptionsDlg::rangeTypeChosen() {
    if (std::optional<IntegerProblem> problem = takeValues()) report(*problem);
    enableRange();
}

// The problem is held back until the percentage is updated, so the text follows the slider even
// while a page number is bad. When all is well, showValues() also rewrites the fields in plain
// form: " +5" in "From" becomes "5".
void COptionsDlg::zoomMoved() {
    if (reading) return;
    const std::optional<IntegerProblem> problem = takeValues();
    zoomText->setText(QStringLiteral("%1%").arg(zoom->value()));
    if (problem)
        report(*problem);
    else
        showValues();
}

// ---- "Character position" ----------------------------------------------------------------------

CHtml2pdf::CHtml2pdf(WindowDialogs &dialogs, QWidget *parent) : OptionsPage(dialogs, parent) {
    const DialogUnits units(font());
    setMinimumSize(units.size(198, 155));

    label(QStringLiteral("Space between characters (UNIT: pixel)"), this, units.rect(7, 9, 136, 8));
    charSpaces = place(new QLineEdit(this), "1004", units.rect(144, 7, 36, 12));
    charSpaces->installEventFilter(this);  // the arrow keys step it
    // The up-down control at the field's right edge: two arrow buttons, one above the other.
    auto *upDown = place(new QWidget(this), "1035", units.rect(180, 7, 11, 12));
    up = new QToolButton(upDown);
    down = new QToolButton(upDown);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // The lower button takes what is left after the halving, so an odd height leaves no gap: 21
    // pixels become 10 above and 11 below.
    const QSize half(upDown->width(), upDown->height() / 2);
    up->setGeometry(QRect(QPoint(0, 0), half));
    down->setGeometry(
        QRect(QPoint(0, half.height()), QSize(half.width(), upDown->height() - half.height())));
    // A button held down sends clicked again and again, and each one calls step().
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    // The buttons never take the focus, so it stays in the number field while they are clicked.
    up->setFocusPolicy(Qt::NoFocus);
    down->setFocusPolicy(Qt::NoFocus);
    connect(up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });

    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);  // etched
    frame->setGeometry(units.rect(7, 26, 184, 60));
    useTextBox = place(new QCheckBox(QStringLiteral("Use Text Box to fix the text position"), this),
                       "1036", units.rect(14, 33, 170, 10));
    mergeRows = place(new QCheckBox(QStringLiteral("Auto merge nearby text blocks"), this), "1042",
                      units.rect(26, 51, 158, 10));
    deleteLineBreaks =
        place(new QCheckBox(QStringLiteral("Delete line breaks in a text block"), this), "1043",
              units.rect(26, 69, 158, 10));
    autoSpace = place(new QCheckBox(QStringLiteral("Auto process the spaces"), this), "1037",
                      units.rect(14, 94, 170, 10));
    // Always enabled: it does not depend on the text boxes.
    detectColumns = place(new QCheckBox(QStringLiteral("Detect text columns"), this), "1047",
                          units.rect(14, 110, 170, 10));
    detectTables = place(new QCheckBox(QStringLiteral("Detect tables"), this), "1048",
                         units.rect(14, 126, 170, 10));
    // Further check boxes of this page go below, from y = 142 on, each 16 units lower than the
    // one before; their settings are written after those above.

    connect(useTextBox, &QCheckBox::clicked, this, &CHtml2pdf::textBoxClicked);
}

void CHtml2pdf::readSettings() {
    m_nCharSpaces = readInteger(setting::kCharSpaces);
    m_bUseTextBox = readFlag(setting::kUseTextBox);
    m_bMergeRows = readFlag(setting::kMergeRows);
    m_bDeleteLineBreaks = readFlag(setting::kDeleteLineBreaks);
    m_bAutoSpace = readFlag(setting::kAutoSpace);
    m_bDetectColumns = readFlag(setting::kDetectColumns);
    m_bDetectTables = readFlag(setting::kDetectTables);
    // Without text boxes the two options that refine them show unchecked.
    if (!m_bUseTextBox) m_bMergeRows = m_bDeleteLineBreaks = false;
    // The two refining options are cleared before this call, so their boxes appear unchecked. The
    // members are cleared too: with text boxes off and merging stored as on, pressing OK after
    // visiting this page stores merging as off.
    showValues();
    mergeRows->setEnabled(m_bUseTextBox);
    deleteLineBreaks->setEnabled(m_bUseTextBox);
}

void CHtml2pdf::showValues() {
    charSpaces->setText(QString::number(m_nCharSpaces));
    useTextBox->setChecked(m_bUseTextBox);
    mergeRows->setChecked(m_bMergeRows);
    deleteLineBreaks->setChecked(m_bDeleteLineBreaks);
    autoSpace->setChecked(m_bAutoSpace);
    detectColumns->setChecked(m_bDetectColumns);
    detectTables->setChecked(m_bDetectTables);
}

// The number is checked before any check box is taken, so when it is refused all the flags keep
// their earlier values.
std::optional<IntegerProblem> CHtml2pdf::takeValues() {
    std::optional<IntegerProblem> problem;
    if (auto value =
            integerIn(charSpaces, setting::kCharSpaces.low, setting::kCharSpaces.high, problem))
        m_nCharSpaces = *value;
    else
        return problem;
    m_bUseTextBox = useTextBox->isChecked();
    m_bMergeRows = mergeRows->isChecked();
    m_bDeleteLineBreaks = deleteLineBreaks->isChecked();
    m_bAutoSpace = autoSpace->isChecked();
    m_bDetectColumns = detectColumns->isChecked();
    m_bDetectTables = detectTables->isChecked();
    return std::nullopt;
}

void CHtml2pdf::writeSettings() const {
    writeInteger(setting::kCharSpaces, m_nCharSpaces);
    writeFlag(setting::kUseTextBox, m_bUseTextBox);
    writeFlag(setting::kAutoSpace, m_bAutoSpace);
    writeFlag(setting::kMergeRows, m_bMergeRows);
    writeFlag(setting::kDeleteLineBreaks, m_bDeleteLineBreaks);
    writeFlag(setting::kDetectColumns, m_bDetectColumns);
    writeFlag(setting::kDetectTables, m_bDetectTables);
}

// clicked comes from the user only, not from setChecked(), so showValues() does not lead back
// here. takeValues() reads disabled boxes like enabled ones, so switching the text box off and on
// again brings back the marks the two options had.
void CHtml2pdf::textBoxClicked() {
    const std::optional<IntegerProblem> problem = takeValues();
    // Disabled controls keep their check marks.
    mergeRows->setEnabled(useTextBox->isChecked());
    deleteLineBreaks->setEnabled(useTextBox->isChecked());
    if (problem)
        report(*problem);
    else
        showValues();
}

// Changes only the text; m_nCharSpaces follows at the next takeValues(). With "abc" in the field
// and 3 taken last, a first step up writes "4", and the next starts from that text and writes "5",
// provided these lie in the range. At either end a further step outward leaves the number as it
// is.
void CHtml2pdf::step(int by) {
    // The up-down control starts from the field's number when it holds one in range, else from
    // the last value taken, and never leaves the range.
    std::optional<IntegerProblem> ignored;
    // The same bounds as in takeValues(), so a number reached by stepping also passes the check
    // there.
    const int low = setting::kCharSpaces.low, high = setting::kCharSpaces.high;
    const int start = integerIn(charSpaces, low, high, ignored).value_or(m_nCharSpaces);
    charSpaces->setText(QString::number(std::clamp(start + by, low, high)));
}

// Turns Up and Down in the number field into steps. Returning true ends the handling of the key
// there, so the line edit does not see it; other keys and events go on to the base class.
bool CHtml2pdf::eventFilter(QObject *watched, QEvent *event) {
    if (watched == charSpaces && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return OptionsPage::eventFilter(watched, event);
}

// ---- "Languages" -------------------------------------------------------------------------------

CLanguageDlg::CLanguageDlg(WindowDialogs &dialogs, QWidget *parent) : OptionsPage(dialogs, parent) {
    const DialogUnits units(font());
    setMinimumSize(units.size(199, 93));
    language = place(new QComboBox(this), "1040", units.rect(7, 7, 185, 14));
    language->addItems({QStringLiteral("Auto"), QStringLiteral("English Document")});
}

void CLanguageDlg::readSettings() {
    // A stored number other than 1 counts as "Auto", which keeps the index within the two entries.
    // A stored 5 shows as "Auto" and is written back as 0 on OK.
    m_idxLanguage = readInteger(setting::kLanguage) == 1 ? 1 : 0;
    showValues();
}

void CLanguageDlg::showValues() { language->setCurrentIndex(m_idxLanguage); }

// A combo box cannot hold a malformed entry, so this page never reports a problem and can always
// be left.
std::optional<IntegerProblem> CLanguageDlg::takeValues() {
    m_idxLanguage = language->currentIndex();
    return std::nullopt;
}

void CLanguageDlg::writeSettings() const { writeInteger(setting::kLanguage, m_idxLanguage); }

// ---- "Graphics" --------------------------------------------------------------------------------

CGraphicsDlg::CGraphicsDlg(WindowDialogs &dialogs, QWidget *parent) : OptionsPage(dialogs, parent) {
    const DialogUnits units(font());
    setMinimumSize(units.size(183, 76));
    deleteGraphics =
        place(new QCheckBox(QStringLiteral("Delete All Graphics (Line, Arc, etc.)"), this), "1041",
              units.rect(7, 9, 169, 10));
    deletePictures = place(new QCheckBox(QStringLiteral("Delete All Pictures"), this), "1042",
                           units.rect(7, 25, 169, 10));
}

void CGraphicsDlg::readSettings() {
    m_bDeleteGraphics = readFlag(setting::kDeleteGraphics);
    m_bDeletePictures = readFlag(setting::kDeletePictures);
    showValues();
}

void CGraphicsDlg::showValues() {
    deleteGraphics->setChecked(m_bDeleteGraphics);
    deletePictures->setChecked(m_bDeletePictures);
}

// Check boxes alone, so there is nothing to refuse.
std::optional<IntegerProblem> CGraphicsDlg::takeValues() {
    m_bDeleteGraphics = deleteGraphics->isChecked();
    m_bDeletePictures = deletePictures->isChecked();
    return std::nullopt;
}

void CGraphicsDlg::writeSettings() const {
    writeFlag(setting::kDeleteGraphics, m_bDeleteGraphics);
    writeFlag(setting::kDeletePictures, m_bDeletePictures);
}

// ---- The sheet ---------------------------------------------------------------------------------

CPropertySheetWithLogoDlg::CPropertySheetWithLogoDlg(QWidget *owner, WindowDialogs &dialogs)
    : QDialog(owner), pages(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Options"));
    setFont(pageFont());
    // The order here is the order of the tabs. It has to match the captions below, and accept()
    // uses a position in this list as a tab index.
    sheetPages = {new COptionsDlg(dialogs, pages), new CHtml2pdf(dialogs, pages),
                  new CLanguageDlg(dialogs, pages), new CGraphicsDlg(dialogs, pages)};
    const QString captions[] = {QStringLiteral("General"), QStringLiteral("Character position"),
                                QStringLiteral("Languages"), QStringLiteral("Graphics")};
    for (size_t i = 0; i < sheetPages.size(); ++i) pages->addTab(sheetPages[i], captions[i]);
    pages->setUsesScrollButtons(false);  // every caption in view: the sheet widens to them

    // OK and Cancel only: no Apply, no Help.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertySheetWithLogoDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPropertySheetWithLogoDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized. The pages place their
    // controls by hand and have no layout of their own, so their minimum sizes are what makes room
    // for them.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    pages->setCurrentIndex(0);
    // The first page is already in front and no tab change will announce it, so its settings are
    // read here.
    sheetPages.front()->showFirstTime();
    // Connected only now because adding the first tab also sends currentChanged; pageChanged()
    // would then take values from a page whose settings had not been read.
    connect(pages, &QTabWidget::currentChanged, this, &CPropertySheetWithLogoDlg::pageChanged);
}

// The tab widget has already switched when this runs, so a refusal means switching back. Going
// from tab 0 to tab 2 with "0" in "From", the page at currentPage = 0 fails its check, tab 0 is
// restored and its message shown; currentPage stays 0 and page 2 is not read.
void CPropertySheetWithLogoDlg::pageChanged(int index) {
    if (switching) return;
    // A page is left only with values that pass its checks.
    OptionsPage *leaving = page(currentPage);
    if (std::optional<IntegerProblem> problem = leaving->takeValues()) {
        // setCurrentIndex() sends currentChanged at once and re-enters this function; the flag
        // makes that inner call return before it checks the same page again.
        switching = true;
        pages->setCurrentIndex(currentPage);
        switching = false;
        leaving->report(*problem);
        return;
    }
    // Moved on only after the old page has passed, so currentPage names the page whose values are
    // still to be checked.
    currentPage = index;
    page(index)->showFirstTime();
}

// Works in two passes: every visited page is checked before the first one is written, so a problem
// on a later page cannot leave half of the settings stored. On a problem the sheet stays open at
// that page.
void CPropertySheetWithLogoDlg::accept() {
    for (size_t i = 0; i < sheetPages.size(); ++i) {
        OptionsPage *each = sheetPages[i];
        // A page never visited has not read its settings, so its controls hold their initial
        // state; taking and writing them would replace the stored values.
        if (!each->wasShown()) continue;
        if (std::optional<IntegerProblem> problem = each->takeValues()) {
            switching = true;
            pages->setCurrentIndex(static_cast<int>(i));
            // Set by hand because pageChanged() returns at once while `switching` is on; otherwise
            // the next tab change would check the wrong page.
            currentPage = static_cast<int>(i);
            switching = false;
            each->report(*problem);
            return;
        }
    }
    for (OptionsPage *each : sheetPages)
        if (each->wasShown()) each->writeSettings();
    // Reached only when all visited pages have passed and been written; it closes the dialog with
    // the accepted result.
    QDialog::accept();
}

}  // namespace docmint::ui
