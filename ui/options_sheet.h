// The "Options" sheet: four pages ("General", "Character position", "Languages", "Graphics") over
// the settings store, OK and Cancel. Each page reads its settings the first time it is shown; OK
// checks the integer fields of every page that has been shown and then writes their settings,
// page by page in the sheet's order; a page never shown writes nothing, Cancel writes nothing.
#pragma once

#include <QDialog>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;
class QToolButton;

namespace docmint::ui {

class WindowDialogs;

// A field whose text is not an integer in its range: the field and the message about it.
struct IntegerProblem {
    QLineEdit *field;
    QString message;
};

// The value of an integer field, or the problem: "Please enter an integer." for a text that is
// not one (an optional sign and decimal digits, blanks around allowed), "Please enter an integer
// between %1 and %2." for one outside [low, high].
std::optional<int> integerIn(QLineEdit *field, int low, int high,
                             std::optional<IntegerProblem> &problem);

// One page of the sheet. Members hold the values of the controls; the settings store is the only
// lasting place.
class OptionsPage : public QWidget {
    Q_OBJECT
public:
    OptionsPage(WindowDialogs &dialogs, QWidget *parent);

    // Reads the settings into the members and shows them, the first time only.
    void showFirstTime();
    bool wasShown() const { return shown; }

    // Takes the values from the controls into the members, with the integer checks; the first
    // problem found, or nothing when every value was taken.
    virtual std::optional<IntegerProblem> takeValues() = 0;
    // Writes the page's settings from the members, in the page's order.
    virtual void writeSettings() const = 0;

    // Shows a problem's message (a warning) and gives its field the focus again.
    void report(const IntegerProblem &problem);

protected:
    virtual void readSettings() = 0;
    // Puts the members into the controls.
    virtual void showValues() = 0;

    WindowDialogs &dialogs;

private:
    bool shown = false;
};

// "General": the page range, the output zoom, view after convert and the document type.
class COptionsDlg : public OptionsPage {
    Q_OBJECT
public:
    COptionsDlg(WindowDialogs &dialogs, QWidget *parent);
    std::optional<IntegerProblem> takeValues() override;
    void writeSettings() const override;

protected:
    void readSettings() override;
    void showValues() override;

private:
    void rangeTypeChosen();
    void zoomMoved();
    void enableRange();

    QComboBox *rangeType;
    QLineEdit *from;
    QLineEdit *to;
    QSlider *zoom;
    QLabel *zoomText;
    QCheckBox *viewAfterConvert;
    QComboBox *documentType;

    int m_idxPageRangeType = 0;
    int m_nFrom = 1;
    int m_nTo = 100000;
    int m_nZoom = 100;
    int m_nJpgQuality = 75;  // no control: read and written back unchanged
    bool m_bPreview = false;
    int m_idxDocumentType = 0;
    bool reading = false;
};

// "Character position": the spacing between characters, the text-box options and the detection
// of text columns.
class CHtml2pdf : public OptionsPage {
    Q_OBJECT
public:
    CHtml2pdf(WindowDialogs &dialogs, QWidget *parent);
    std::optional<IntegerProblem> takeValues() override;
    void writeSettings() const override;

protected:
    void readSettings() override;
    void showValues() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textBoxClicked();
    void step(int by);

    QLineEdit *charSpaces;
    QToolButton *up;
    QToolButton *down;
    QCheckBox *useTextBox;
    QCheckBox *mergeRows;
    QCheckBox *deleteLineBreaks;
    QCheckBox *autoSpace;
    QCheckBox *detectColumns;
    QCheckBox *detectTables;

    int m_nCharSpaces = 100;
    bool m_bUseTextBox = false;
    bool m_bMergeRows = true;
    bool m_bDeleteLineBreaks = false;
    bool m_bAutoSpace = true;
    bool m_bDetectColumns = true;
    bool m_bDetectTables = true;
};

// "Languages": the language of the documents.
class CLanguageDlg : public OptionsPage {
    Q_OBJECT
public:
    CLanguageDlg(WindowDialogs &dialogs, QWidget *parent);
    std::optional<IntegerProblem> takeValues() override;
    void writeSettings() const override;

protected:
    void readSettings() override;
    void showValues() override;

private:
    QComboBox *language;
    int m_idxLanguage = 0;
};

// "Graphics": leaving out lines and pictures.
class CGraphicsDlg : public OptionsPage {
    Q_OBJECT
public:
    CGraphicsDlg(WindowDialogs &dialogs, QWidget *parent);
    std::optional<IntegerProblem> takeValues() override;
    void writeSettings() const override;

protected:
    void readSettings() override;
    void showValues() override;

private:
    QCheckBox *deleteGraphics;
    QCheckBox *deletePictures;
    bool m_bDeleteGraphics = false;
    bool m_bDeletePictures = false;
};

// The sheet.
class CPropertySheetWithLogoDlg : public QDialog {
    Q_OBJECT
public:
    CPropertySheetWithLogoDlg(QWidget *owner, WindowDialogs &dialogs);

    QTabWidget *tabs() const { return pages; }
    OptionsPage *page(int index) const { return sheetPages.at(static_cast<size_t>(index)); }

    // OK: checks every page shown so far and writes their settings; the sheet stays open on the
    // page with a problem.
    void accept() override;

private:
    void pageChanged(int index);

    QTabWidget *pages;
    std::vector<OptionsPage *> sheetPages;
    int currentPage = 0;
    bool switching = false;
};

}  // namespace docmint::ui
