// A device for tests that draws nothing and records every call the engine makes on it as one line
// of text, in order: the call's name, then its arguments as key=value. Tests assert on the lines,
// or on the call names alone, to see what reached a device and in which order:
//
//   TraceDevice trace;
//   doc->displayPage(&trace, 1, 72, 72, 0, false, true, false);
//   EXPECT_EQ(trace.calls({"startPage", "fill", "endPage"}),
//             (std::vector<std::string>{"startPage", "fill", "endPage"}));
//   EXPECT_EQ(trace.linesOf({"drawImageMask"})[0],
//             "drawImageMask size=8x2 box=100,280,180,300 invert=1 dct=0 inline=0");
//
// Lines, with coordinates in device pixels (y down, numbers rounded to two decimals):
//   startPage page=1 size=612x792          endPage
//   saveState  restoreState  updateAll     updateCTM m=a,b,c,d,e,f
//   updateLineWidth width=2                updateLineDash dashes=3,1 phase=0
//   updateLineJoin join=1                  updateLineCap cap=1
//   updateFillColor color=#0000ff          updateStrokeColor color=#ff0000
//   updateFont font=F1 name=Helvetica type=Type1 wmode=0 size=12   (or "updateFont none")
//   updateRender mode=3
//   stroke|fill|eoFill|clip|eoClip|clipToStrokePath subpaths=1 points=5 box=x0,y0,x1,y1
//     (stroke adds color= and width=, fill and eoFill add color=)
//   beginTextObject  endTextObject         beginString bytes=(Hello)   endString
//   drawChar code=72 u=U+0048 at=72,92 advance=8.67,0
//   beginMarkedContent tag=PointText properties=1   endMarkedContent   markPoint tag=X
//   drawImage size=2x2 space=DeviceRGB bits=8 box=... colorKey=0 dct=0 inline=0
//   drawImageMask size=8x2 box=... invert=1 dct=0 inline=0
//   drawMaskedImage|drawSoftMaskedImage size=2x2 space=DeviceRGB mask=2x2 box=...
//   beginTransparencyGroup  endTransparencyGroup  paintTransparencyGroup  setSoftMask
//   clearSoftMask           processLink rect=10,10,60,60 action=URI
// No value holds a space (a space in string bytes is written \x20), so traceArgument splits a line
// safely. Calls made from inside updateAll are not recorded again: updateAll stands for them.
//
// A test device that must also act on some calls (drive the code under test from them) derives
// from TraceDevice, calls the base first and then does its part; xref() gives the page's table.
#pragma once

#include <poppler/OutputDev.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace docmint::test {

class TraceDevice : public OutputDev {
public:
    // ---- Capabilities, as the capture's own device answers them
    // Device y grows downwards from the top of the page.
    bool upsideDown() override { return true; }
    // Text arrives one character at a time through drawChar.
    bool useDrawChar() override { return true; }
    // Graphics and images are reported, not only text.
    bool needNonText() override { return true; }
    // Type 3 glyph procedures are not run; their text reaches drawChar like any other.
    bool interpretType3Chars() override { return false; }

    // ---- What was recorded
    const std::vector<std::string> &lines() const { return lines_; }
    // The lines of the named calls only, in order.
    std::vector<std::string> linesOf(std::initializer_list<std::string_view> names) const;
    // The call name of every line, or of the named calls only.
    std::vector<std::string> calls(std::initializer_list<std::string_view> names = {}) const;
    // The Unicode text of every drawChar, in order.
    const std::u32string &shownText() const { return shownText_; }
    // Every line, each ended by "\n": for failure messages.
    std::string text() const;
    void clear();
    // The cross-reference table of the page being shown (from startPage); null before.
    XRef *xref() const { return xref_; }

    // ---- Pages and state
    void startPage(int pageNum, GfxState *state, XRef *xref) override;
    void endPage() override;
    void saveState(GfxState *state) override;
    void restoreState(GfxState *state) override;
    void updateAll(GfxState *state) override;
    void updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31,
                   double m32) override;
    void updateLineDash(GfxState *state) override;
    void updateLineJoin(GfxState *state) override;
    void updateLineCap(GfxState *state) override;
    void updateLineWidth(GfxState *state) override;
    void updateFillColor(GfxState *state) override;
    void updateStrokeColor(GfxState *state) override;
    void updateFont(GfxState *state) override;
    void updateRender(GfxState *state) override;

    // ---- Paths
    void stroke(GfxState *state) override;
    void fill(GfxState *state) override;
    void eoFill(GfxState *state) override;
    void clip(GfxState *state) override;
    void eoClip(GfxState *state) override;
    void clipToStrokePath(GfxState *state) override;

    // ---- Text and marked content
    void beginTextObject(GfxState *state) override;
    void endTextObject(GfxState *state) override;
    void beginString(GfxState *state, const GooString *s) override;
    void endString(GfxState *state) override;
    void drawChar(GfxState *state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode code, int nBytes, const Unicode *u, int uLen) override;
    void beginMarkedContent(const char *name, Dict *properties) override;
    void endMarkedContent(GfxState *state) override;
    void markPoint(const char *name) override;
    void markPoint(const char *name, Dict *properties) override;

    // ---- Images
    void drawImageMask(GfxState *state, Object *ref, Stream *str, int width, int height,
                       bool invert, bool interpolate, bool inlineImg) override;
    void drawImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                   GfxImageColorMap *colorMap, bool interpolate, const int *maskColors,
                   bool inlineImg) override;
    void drawMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                         GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr,
                         int maskWidth, int maskHeight, bool maskInvert,
                         bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState *state, Object *ref, Stream *str, int width, int height,
                             GfxImageColorMap *colorMap, bool interpolate, Stream *maskStr,
                             int maskWidth, int maskHeight, GfxImageColorMap *maskColorMap,
                             bool maskInterpolate) override;

    // ---- Transparency
    void beginTransparencyGroup(GfxState *state, const double *bbox,
                                GfxColorSpace *blendingColorSpace, bool isolated, bool knockout,
                                bool forSoftMask) override;
    void endTransparencyGroup(GfxState *state) override;
    void paintTransparencyGroup(GfxState *state, const double *bbox) override;
    void setSoftMask(GfxState *state, const double *bbox, bool alpha, Function *transferFunc,
                     GfxColor *backdropColor) override;
    void clearSoftMask(GfxState *state) override;

    // ---- Links
    void processLink(AnnotLink *link) override;

protected:
    // Appends one line (unless inside updateAll).
    void record(std::string line);

private:
    void recordPath(const char *name, GfxState *state, std::string extra);

    std::vector<std::string> lines_;
    std::u32string shownText_;
    XRef *xref_ = nullptr;
    bool insideUpdateAll_ = false;
};

// The value of `key` in a trace line ("size" in "drawImage size=2x2 ..." is "2x2"); empty when
// the line has no such argument.
std::string traceArgument(std::string_view line, std::string_view key);

}  // namespace docmint::test
