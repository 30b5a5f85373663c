#include "tests/support/pdf_writer.h"

#include <gtest/gtest.h>

#include <poppler/Error.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>

#include <memory>

#include "tests/support/run_process.h"
#include "tests/support/test_env.h"

namespace docmint::test {
namespace {

int engineErrors = 0;

// Opens a fixture with the engine and fails the test on any repair or diagnostic.
class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        setErrorCallback([](ErrorCategory, Goffset, const char *) { ++engineErrors; });
    }
    void SetUp() override { engineErrors = 0; }

    std::unique_ptr<PDFDoc> open(const PdfWriter &w) {
        path_ = dir_ / "fixture.pdf";
        EXPECT_TRUE(w.save(path_));
        auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path_.string()), std::optional<GooString>{},
                                            std::optional<GooString>{}, nullptr, [this] { repaired_ = true; });
        EXPECT_TRUE(doc->isOk());
        return doc;
    }
    void expectClean() {
        EXPECT_FALSE(repaired_);
        EXPECT_EQ(engineErrors, 0);
        if (haveProgram("qpdf")) {
            ProcessResult check = runProcess({"qpdf", "--check", path_.string()});
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        }
    }

    TempDir dir_;
    std::filesystem::path path_;
    bool repaired_ = false;
};

TEST_F(EngineTest, PagesWithBoxesRotationAndFontsReadWithoutRepair) {
    PdfWriter w;
    int helvetica = w.addStandardFont("Helvetica");
    int times = w.addStandardFont("Times-Bold");
    w.addPage(612, 792, "BT /F1 12 Tf 72 700 Td (Hello \\(world\\)) Tj ET", {{"F1", helvetica}});
    w.addPage(Box{10, 20, 310, 420}, "BT /F2 20 Tf 50 300 Td (Second) Tj ET", {{"F2", times}},
              {.cropBox = Box{20, 30, 300, 400}, .rotate = 90, .compress = true});
    w.addPage(200, 100, "", {});
    int link = w.addObject("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /A << /S /URI /URI (https://example.com/) >> >>");
    w.addAnnotation(2, link);
    w.addCatalogEntries("/OpenAction [" + w.pageRef(1) + " /Fit]");

    auto doc = open(w);
    ASSERT_EQ(doc->getNumPages(), 3);
    EXPECT_DOUBLE_EQ(doc->getPageMediaWidth(1), 612);
    Page *second = doc->getPage(2);
    EXPECT_EQ(second->getRotate(), 90);
    EXPECT_DOUBLE_EQ(second->getMediaBox()->x1, 10);
    EXPECT_DOUBLE_EQ(second->getCropBox()->y2, 400);
    EXPECT_DOUBLE_EQ(doc->getPageMediaHeight(3), 100);
    expectClean();

    auto text = pdfToText(path_);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Hello (world)"), std::string::npos);
    EXPECT_NE(text->find("Second"), std::string::npos);
}

TEST_F(EngineTest, ReservedAndRawObjectsAreWrittenInPlace) {
    PdfWriter w;
    int info = w.reserveObject();
    int never = w.reserveObject();  // written as null
    w.setObject(info, "<< /Title " + PdfWriter::textString("Grüße") + " /Producer (fixture) >>");
    w.addTrailerEntries("/Info " + PdfWriter::ref(info));
    int gs = w.addObject("<< /Type /ExtGState /CA 0.5 >>");
    w.addPage(100, 100, "/GS1 gs 0 0 m 100 100 l S", {}, {.extGStates = {{"GS1", gs}}, .extraEntries = "/UserUnit 1"});
    EXPECT_EQ(never, info + 1);

    auto doc = open(w);
    EXPECT_EQ(doc->getNumPages(), 1);
    std::unique_ptr<GooString> title = doc->getDocInfoTitle();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->hasUnicodeMarker());
    expectClean();
}

TEST(PdfWriterFormat, NumbersAndStringsUseTheClassicForms) {
    EXPECT_EQ(PdfWriter::number(612), "612");
    EXPECT_EQ(PdfWriter::number(0.5), "0.5");
    EXPECT_EQ(PdfWriter::number(-0.0), "0");
    EXPECT_EQ(PdfWriter::literal("a(b)\\"), "(a\\(b\\)\\\\)");
    EXPECT_EQ(PdfWriter::hex("Hi"), "<4869>");
    EXPECT_EQ(PdfWriter::textString("A"), "(A)");
    EXPECT_EQ(PdfWriter::textString("\xC3\xA9"), "<FEFF00E9>");
}

}  // namespace
}  // namespace docmint::test
