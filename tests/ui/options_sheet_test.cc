// The "Options" sheet over a private settings folder: what each page shows, the enable rules, the
// integer checks with their messages and the refocused field, the order the settings are written
// in, and pages never shown writing nothing.
#include "ui/options_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/settings_table.h"
#include "tests/support/test_env.h"
#include "tests/ui/ui_test_support.h"

namespace docmint {
namespace {

using ui::CPropertySheetWithLogoDlg;

// Opens the sheet without blocking, works its controls as a user would and compares what it shows,
// which messages it raises and what lands in the settings files. Settings go in first, then open()
// builds a sheet that reads them, then pages are shown and changed, and OK or Cancel ends it. OK
// checks the fields before it writes, and writes only the pages that were shown. Page numbers here
// are tab positions, and controls are looked up by id within one page.
enum Page { General = 0, CharacterPosition = 1, Languages = 2, Graphics = 3 };

class OptionsSheetTest : public ::testing::Test {
protected:
    void SetUp() override { test::application(); }

    // Makes a new sheet from the settings as they stand, so values to be shown are stored before
    // this call. A second call destroys the earlier sheet, and its controls with it. show() is
    // used instead of a modal loop, so the test goes on while the sheet is open; the wait is there
    // for the checks of the focus widget, which need an active window.
    CPropertySheetWithLogoDlg &open() {
        sheet = std::make_unique<CPropertySheetWithLogoDlg>(nullptr, dialogs);
        sheet->show();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        return *sheet;
    }

    // Searches one page only, because ids repeat between pages: 1004 is the start of the page
    // range on General and the spacing on CharacterPosition, and 1048 is the document type on one
    // and table detection on the other.
    template <typename Control>
    Control *control(Page page, const char *id) {
        Control *found = sheet->page(page)->findChild<Control *>(QString::fromLatin1(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    QLineEdit *field(Page page, const char *id) { return control<QLineEdit>(page, id); }
    QCheckBox *box(Page page, const char *id) { return control<QCheckBox>(page, id); }

    // Only a request: the sheet may stay on a page with a bad value. A page shown once counts as
    // shown, and OK then writes it.
    void show(Page page) { sheet->tabs()->setCurrentIndex(page); }
    // Chooses an item of a drop-down list as a user does.
    void choose(QComboBox *list, int index) {
        list->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by
        // hand; the index is set first, as it would be by then.
        emit list->activated(index);
    }
    // The buttons carry numbers as names, 1 for OK and 2 for Cancel. The click is handled before
    // this returns, so the outcome can be read at once.
    void pressOk() { QTest::mouseClick(sheet->findChild<QPushButton *>("1"), Qt::LeftButton); }
    // Both halves matter: a refused OK leaves the sheet visible, and Cancel hides it without
    // Accepted.
    bool closedWithOk() const {
        return !sheet->isVisible() && sheet->result() == QDialog::Accepted;
    }

    // The whole profile as text, read anew at each call; the tests take an empty string for
    // nothing written.
    std::string profile() const { return test::readFile(profilePath()); }

    test::IsolatedSettings settings;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<CPropertySheetWithLogoDlg> sheet;
};

TEST_F(OptionsSheetTest, HasFourPagesInOrderAndOnlyOkAndCancel) {
    open();
    EXPECT_EQ(sheet->windowTitle(), "Options");
    QStringList captions;
    for (int i = 0; i < sheet->tabs()->count(); ++i) captions << sheet->tabs()->tabText(i);
    EXPECT_EQ(captions, QStringList({"General", "Character position", "Languages", "Graphics"}));
    EXPECT_EQ(sheet->tabs()->currentIndex(), General);
    const QList<QAbstractButton *> buttons = sheet->findChild<QDialogButtonBox *>()->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_NE(sheet->findChild<QPushButton *>("1"), nullptr);
    EXPECT_NE(sheet->findChild<QPushButton *>("2"), nullptr);
}

TEST_F(OptionsSheetTest, GeneralShowsTheDefaultsWithTheRangeDisabled) {
    open();
    EXPECT_EQ(control<QComboBox>(General, "1003")->currentText(), "All");
    EXPECT_EQ(field(General, "1004")->text(), "1");
    EXPECT_EQ(field(General, "1005")->text(), "100000");
    EXPECT_FALSE(field(General, "1004")->isEnabled());
    EXPECT_FALSE(field(General, "1005")->isEnabled());
    EXPECT_EQ(control<QSlider>(General, "1006")->value(), 100);
    EXPECT_EQ(control<QLabel>(General, "1018")->text(), "100%");
    EXPECT_FALSE(box(General, "1011")->isChecked());
    EXPECT_EQ(control<QComboBox>(General, "1048")->currentText(), "Word 97-2003 (.doc)");
}

// The document type: its label and two items, the stored choice shown (a value edited by hand
// outside 0..1 shows as ".doc", as the conversion reads it), and the choice stored on OK.
TEST_F(OptionsSheetTest, GeneralShowsAndStoresTheDocumentType) {
    const struct {
        const char *stored;  // "" for none
        int shown;
        int chosen;
    } cases[] = {{"", 0, 1}, {"1", 1, 0}, {"7", 0, 1}, {"-1", 0, 0}};
    // Each round stores, shows, chooses and stores again: 7 lies outside 0..1, so item 0 is shown,
    // item 1 is chosen and 1 replaces the 7. The last round chooses what is already shown and
    // still turns the -1 into 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove(profilePath());
        // Written as raw text, which puts in values as a hand edit would; for the empty case the
        // key stays absent.
        if (*c.stored) writeProfileText("COptionsDlg", "m_idxDocumentType", c.stored);
        open();
        QComboBox *type = control<QComboBox>(General, "1048");
        ASSERT_EQ(type->count(), 2);
        EXPECT_EQ(type->itemText(0), "Word 97-2003 (.doc)");
        EXPECT_EQ(type->itemText(1), "Word (.docx)");
        EXPECT_EQ(type->currentIndex(), c.shown);
        choose(type, c.chosen);
        pressOk();
        ASSERT_TRUE(closedWithOk());
        EXPECT_EQ(readInteger(setting::kDocumentType), c.chosen);
    }
    QStringList captions;
    for (const QLabel *caption : sheet->page(General)->findChildren<QLabel *>())
        captions << caption->text();
    EXPECT_TRUE(captions.contains("Document type"));
}

TEST_F(OptionsSheetTest, ShowsWhatTheCommandLineStored) {
    writeInteger(setting::kZoomRatio, 150);
    // Type 1 is Selected Pages, which is what enables the range fields at opening.
    writeInteger(setting::kPageRangeType, 1);
    writeInteger(setting::kPageFrom, 5);
    open();
    EXPECT_EQ(control<QSlider>(General, "1006")->value(), 150);
    EXPECT_EQ(control<QLabel>(General, "1018")->text(), "150%");
    EXPECT_EQ(control<QComboBox>(General, "1003")->currentText(), "Selected Pages");
    EXPECT_TRUE(field(General, "1004")->isEnabled());
    EXPECT_EQ(field(General, "1004")->text(), "5");
}

TEST_F(OptionsSheetTest, ChoosingSelectedPagesEnablesTheRangeAndAReversedRangeIsStored) {
    open();
    choose(control<QComboBox>(General, "1003"), 1);
    EXPECT_TRUE(field(General, "1004")->isEnabled());
    EXPECT_TRUE(field(General, "1005")->isEnabled());
    // Each end is checked against 1 to 100000 on its own and the two are not compared, so 5 to 3
    // passes.
    field(General, "1004")->setText("5");
    field(General, "1005")->setText("3");
    pressOk();
    EXPECT_TRUE(closedWithOk());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(readInteger(setting::kPageRangeType), 1);
    EXPECT_EQ(readInteger(setting::kPageFrom), 5);  // the conversion refuses it later
    EXPECT_EQ(readInteger(setting::kPageTo), 3);
}

// One row of the table below: the text typed into a field and the message OK must answer with.
struct BadInteger {
    Page page;
    const char *field;
    const char *text;
    const char *message;
};

class IntegerCheckTest : public OptionsSheetTest,
                         public ::testing::WithParamInterface<BadInteger> {};

TEST_P(IntegerCheckTest, OkShowsTheMessageRefocusesTheFieldAndWritesNothing) {
    const BadInteger &bad = GetParam();
    open();
    // The range fields are disabled under All, and a disabled field cannot take the focus that is
    // checked below.
    choose(control<QComboBox>(General, "1003"), 1);
    QLineEdit *edit = field(bad.page, bad.field);
    edit->setText(QString::fromLatin1(bad.text));
    pressOk();

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, bad.message);
    EXPECT_EQ(dialogs.messages[0].icon, Icon::Warning);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->tabs()->currentIndex(), bad.page);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // The fields are checked before the first write, so one bad value keeps back the good ones
    // too.
    EXPECT_EQ(profile(), "");  // nothing written
}

// The message depends on whether the text is a number at all. 99999999999 is too big for a 32-bit
// integer but still gets the range message, as do 0, 100001 and -4; abc, an empty field and 5x get
// the other one.
INSTANTIATE_TEST_SUITE_P(
    Fields, IntegerCheckTest,
    ::testing::Values(
        BadInteger{General, "1004", "abc", "Please enter an integer."},
        BadInteger{General, "1004", "", "Please enter an integer."},
        BadInteger{General, "1004", "5x", "Please enter an integer."},
        BadInteger{General, "1004", "0", "Please enter an integer between 1 and 100000."},
        BadInteger{General, "1005", "100001", "Please enter an integer between 1 and 100000."},
        BadInteger{General, "1004", "99999999999", "Please enter an integer between 1 and 100000."},
        BadInteger{General, "1005", "-4", "Please enter an integer between 1 and 100000."}));

TEST_F(OptionsSheetTest, ASpacingOutOfRangeIsRefusedWithItsBounds) {
    for (const char *text : {"250", "-1", "twelve"}) {
        dialogs.messages.clear();
        open();
        // The page has to be shown first: the sheet opens on General, and a page never shown is
        // not written on OK.
        show(CharacterPosition);
        field(CharacterPosition, "1004")->setText(QString::fromLatin1(text));
        pressOk();
        ASSERT_EQ(dialogs.messages.size(), 1u) << text;
        EXPECT_EQ(dialogs.messages[0].text, std::string(text) == "twelve"
                                                ? "Please enter an integer."
                                                : "Please enter an integer between 0 and 200.");
        EXPECT_EQ(QApplication::focusWidget(), field(CharacterPosition, "1004"));
        EXPECT_TRUE(sheet->isVisible());
    }
    EXPECT_EQ(profile(), "");
}

TEST_F(OptionsSheetTest, BlanksAroundANumberAreAccepted) {
    open();
    choose(control<QComboBox>(General, "1003"), 1);
    field(General, "1004")->setText(" 7 ");
    pressOk();
    EXPECT_TRUE(closedWithOk());
    EXPECT_EQ(readInteger(setting::kPageFrom), 7);
}

TEST_F(OptionsSheetTest, MovingTheSliderChecksTheFieldsAtOnce) {
    open();
    choose(control<QComboBox>(General, "1003"), 1);
    // Setting the text raises no message by itself; moving the slider does.
    field(General, "1004")->setText("0");
    control<QSlider>(General, "1006")->setValue(150);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Please enter an integer between 1 and 100000.");
    // The refusal does not undo the move: the percentage follows the slider while the focus goes
    // back to the field.
    EXPECT_EQ(control<QLabel>(General, "1018")->text(), "150%");
    EXPECT_EQ(QApplication::focusWidget(), field(General, "1004"));
}

TEST_F(OptionsSheetTest, ChoosingARangeTypeChecksTheFieldsFirst) {
    open();
    choose(control<QComboBox>(General, "1003"), 1);
    field(General, "1005")->setText("x");
    choose(control<QComboBox>(General, "1003"), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Please enter an integer.");
    // The change to All takes effect in spite of the message, and disables the field that was
    // refused.
    EXPECT_FALSE(field(General, "1005")->isEnabled());
}

TEST_F(OptionsSheetTest, APageWithABadValueCannotBeLeft) {
    open();
    choose(control<QComboBox>(General, "1003"), 1);
    field(General, "1004")->setText("abc");
    show(Graphics);
    EXPECT_EQ(sheet->tabs()->currentIndex(), General);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Please enter an integer.");
    // The page that was turned away must not count as shown, or a later OK would write it.
    EXPECT_FALSE(sheet->page(Graphics)->wasShown());
}

TEST_F(OptionsSheetTest, WithoutTextBoxesTheirTwoOptionsShowUncheckedDisabledAndAreStoredOff) {
    open();
    show(CharacterPosition);
    EXPECT_EQ(field(CharacterPosition, "1004")->text(), "100");
    EXPECT_FALSE(box(CharacterPosition, "1036")->isChecked());
    EXPECT_TRUE(box(CharacterPosition, "1037")->isChecked());
    for (const char *id : {"1042", "1043"}) {
        EXPECT_FALSE(box(CharacterPosition, id)->isChecked()) << id;
        EXPECT_FALSE(box(CharacterPosition, id)->isEnabled()) << id;
    }
    // OK stores what the boxes show and not the defaults, so opening this page and pressing OK is
    // enough to turn the row merging off.
    pressOk();
    EXPECT_TRUE(closedWithOk());
    EXPECT_EQ(readInteger(setting::kMergeRows), 0);  // its default is 1
    EXPECT_EQ(readInteger(setting::kDeleteLineBreaks), 0);
    EXPECT_EQ(readInteger(setting::kCharSpaces), 100);
}

TEST_F(OptionsSheetTest, DisabledOptionsKeepTheirCheckMarks) {
    open();
    show(CharacterPosition);
    QCheckBox *textBox = box(CharacterPosition, "1036");
    QTest::mouseClick(textBox, Qt::LeftButton);
    EXPECT_TRUE(box(CharacterPosition, "1042")->isEnabled());
    EXPECT_TRUE(box(CharacterPosition, "1043")->isEnabled());
    QTest::mouseClick(box(CharacterPosition, "1043"), Qt::LeftButton);
    // Switching text boxes off again disables the two options but keeps their marks, and OK stores
    // the mark: line break deletion stays at 1 while text boxes are 0.
    QTest::mouseClick(textBox, Qt::LeftButton);
    EXPECT_FALSE(box(CharacterPosition, "1043")->isEnabled());
    EXPECT_TRUE(box(CharacterPosition, "1043")->isChecked());
    pressOk();
    EXPECT_EQ(readInteger(setting::kUseTextBox), 0);
    EXPECT_EQ(readInteger(setting::kDeleteLineBreaks), 1);
}

// A point on a check box's box: it reacts to clicks on its box and text, not on the rest of its
// width.
QPoint onItsBox(const QCheckBox *box) { return QPoint(box->height() / 2, box->height() / 2); }

TEST_F(OptionsSheetTest, DetectTextColumnsShowsItsSettingIsAlwaysEnabledAndIsStored) {
    writeFlag(setting::kDetectColumns, false);
    writeFlag(setting::kUseTextBox, true);
    open();
    show(CharacterPosition);
    QCheckBox *columns = box(CharacterPosition, "1047");
    EXPECT_EQ(columns->text(), "Detect text columns");
    EXPECT_FALSE(columns->isChecked());
    // Checking or unchecking "Use Text Box" leaves it enabled.
    QCheckBox *textBox = box(CharacterPosition, "1036");
    // The states alternate because each round ends with a click; after the third the text boxes
    // are off.
    for (bool textBoxes : {true, false, true}) {
        EXPECT_EQ(textBox->isChecked(), textBoxes);
        EXPECT_TRUE(columns->isEnabled()) << textBoxes;
        QTest::mouseClick(textBox, Qt::LeftButton);
    }
    QTest::mouseClick(columns, Qt::LeftButton, {}, onItsBox(columns));
    pressOk();
    ASSERT_TRUE(closedWithOk());
    EXPECT_TRUE(readFlag(setting::kDetectColumns));

    // With empty settings it shows checked, and unchecking it stores 0.
    std::filesystem::remove(profilePath());
    open();
    show(CharacterPosition);
    // Looked up again, because open() replaced the sheet and the old control went with it.
    columns = box(CharacterPosition, "1047");
    EXPECT_TRUE(columns->isChecked());
    EXPECT_TRUE(columns->isEnabled());
    QTest::mouseClick(columns, Qt::LeftButton, {}, onItsBox(columns));
    pressOk();
    ASSERT_TRUE(closedWithOk());
    EXPECT_FALSE(readFlag(setting::kDetectColumns));
}

TEST_F(OptionsSheetTest, DetectTablesShowsItsSettingAndIsStored) {
    writeFlag(setting::kDetectTables, false);
    open();
    show(CharacterPosition);
    QCheckBox *tables = box(CharacterPosition, "1048");
    EXPECT_EQ(tables->text(), "Detect tables");
    EXPECT_FALSE(tables->isChecked());
    EXPECT_TRUE(tables->isEnabled());
    // The click is aimed at the box itself; the default point is the widget's centre, which may
    // lie beyond the text.
    QTest::mouseClick(tables, Qt::LeftButton, {}, onItsBox(tables));
    pressOk();
    ASSERT_TRUE(closedWithOk());
    EXPECT_TRUE(readFlag(setting::kDetectTables));
}

TEST_F(OptionsSheetTest, TheUpDownControlStaysWithinItsRange) {
    open();
    show(CharacterPosition);
    QLineEdit *spacing = field(CharacterPosition, "1004");
    QWidget *upDown = control<QWidget>(CharacterPosition, "1035");
    const QList<QToolButton *> arrows = upDown->findChildren<QToolButton *>();
    ASSERT_EQ(arrows.size(), 2);
    // The order of the two arrows is not assumed; their direction tells which is which.
    QToolButton *up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton *down = up == arrows[0] ? arrows[1] : arrows[0];

    spacing->setText("199");
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(spacing->text(), "200");
    QTest::keyClick(spacing, Qt::Key_Down);  // the arrow keys step it too
    EXPECT_EQ(spacing->text(), "199");
    spacing->setText("0");
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(spacing->text(), "0");
    spacing->setText("250");  // typed past the end: the control steps from inside its range
    QTest::keyClick(spacing, Qt::Key_Up);
    // 101 is 100 + 1, so the step does not start from the nearest bound, which would have left
    // 200.
    EXPECT_EQ(spacing->text(), "101");
}

TEST_F(OptionsSheetTest, OkWritesEveryShownPageInTheSheetsOrder) {
    open();
    // Shown from last to first, so the order of writing found below cannot come from the order of
    // showing.
    for (Page page : {Graphics, Languages, CharacterPosition}) show(page);
    pressOk();
    ASSERT_TRUE(closedWithOk());
    // Written into an empty profile, each section and key lands after those written before it.
    const std::string written = profile();
    size_t at = 0;
    for (const char *entry : {"[PageRangeType]",
                              "Type=0",
                              "[PageRange]",
                              "From=1",
                              "To=100000",
                              "[ZoomRatio]",
                              "Zoom=100",
                              "[JpgQuality]",
                              "Quality=75",
                              "[Preview]",
                              "Flag=0",
                              "[COptionsDlg]",
                              "m_idxDocumentType=0",
                              "[m_bUseTextBox]",
                              "Flag=0",
                              "[m_bAutoSpace]",
                              "Flag=1",
                              "[CHtml2pdf]",
                              "m_bMergeRows=0",
                              "m_bDeleteLineBreaks=0",
                              "[m_bDetectColumns]",
                              "Flag=1",
                              "[m_bDetectTables]",
                              "Flag=1",
                              "[CLanguageDlg]",
                              "m_idxLanguage=0",
                              "[CGraphicsDlg]",
                              "m_bDeleteGraphics=0",
                              "m_bDeletePictures=0"}) {
        // Each search starts just past the start of the previous hit, so a repeated entry such as
        // Flag=1 is matched after its own section heading and not before it. The closing bracket
        // keeps [PageRange] from matching [PageRangeType].
        const size_t found = written.find(entry, at);
        ASSERT_NE(found, std::string::npos) << entry << " after " << at << " in\n" << written;
        at = found + 1;
    }
    // The character spacing is looked for in the user configuration file, not in the profile.
    EXPECT_EQ(test::readFile(userConfigPath()).find("CharSpaces=100") != std::string::npos, true);
}

TEST_F(OptionsSheetTest, PagesNeverShownWriteNothing) {
    writeInteger(setting::kJpgQuality, 60);
    open();
    pressOk();
    ASSERT_TRUE(closedWithOk());
    const std::string written = profile();
    EXPECT_NE(written.find("[ZoomRatio]"), std::string::npos);
    EXPECT_NE(written.find("Quality=60"), std::string::npos);  // written back unchanged
    for (const char *section : {"[m_bUseTextBox]", "[CHtml2pdf]", "[m_bDetectColumns]",
                                "[m_bDetectTables]", "[CLanguageDlg]", "[CGraphicsDlg]"})
        EXPECT_EQ(written.find(section), std::string::npos) << section;
    // This file is where the spacing goes, and its page was not shown, so it is not even created.
    EXPECT_FALSE(std::filesystem::exists(userConfigPath()));
}

TEST_F(OptionsSheetTest, CancelWritesNothing) {
    open();
    // The other pages are shown and one box is changed, so OK would have had something to write.
    for (Page page : {CharacterPosition, Languages, Graphics}) show(page);
    box(Graphics, "1041")->setChecked(true);
    QTest::mouseClick(sheet->findChild<QPushButton *>("2"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(profile(), "");
}

TEST_F(OptionsSheetTest, LanguagesAndGraphicsShowAndStoreTheirChoices) {
    writeFlag(setting::kDeletePictures, true);
    open();
    show(Languages);
    QComboBox *language = control<QComboBox>(Languages, "1040");
    EXPECT_EQ(language->count(), 2);
    EXPECT_EQ(language->itemText(1), "English Document");
    // The plain call is enough here: the index still reaches the settings after the page is left.
    language->setCurrentIndex(1);
    show(Graphics);
    EXPECT_EQ(box(Graphics, "1041")->text(), "Delete All Graphics (Line, Arc, etc.)");
    EXPECT_FALSE(box(Graphics, "1041")->isChecked());
    EXPECT_TRUE(box(Graphics, "1042")->isChecked());
    box(Graphics, "1041")->setChecked(true);
    pressOk();
    EXPECT_EQ(readInteger(setting::kLanguage), 1);
    EXPECT_TRUE(readFlag(setting::kDeleteGraphics));
    EXPECT_TRUE(readFlag(setting::kDeletePictures));
}

}  // namespace
}  // namespace docmint
