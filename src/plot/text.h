#pragma once
// Texts of both plot areas. A text is specified once (TextSpec), placed once
// per layout (PlacedText: its box on the canvas and what to draw) and drawn
// from that value on any device, so what a layout measured is what lands on
// the screen, in a raster file and in a vector file.
//
// The box of a text, the same in every area: the ink's width, by the line's
// ascent and descent, each at least those of "lp" (so the labels of one axis
// line up whatever their digits). All in device px.
//
// Glyph outlines are taken at one large reference size and scaled: at small
// pixel sizes a font's own advances are rounded and do not grow in
// proportion, so a figure would not look the same on the screen and in a
// 400 dpi file. Outlines of each family, weight and text are kept, so a text
// is shaped once however often it is placed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include "figure/figure.h"
#include "plot/paint_target.h"

class QColor;
class QPainter;

namespace virelle::plot {

// A font as a figure names it, at a size in device px.
struct TextFont {
    QString family;
    bool bold = false;
    double size_px = 0;
};

// The font of size_pt at dpi; none for a size that cannot be drawn (not
// positive, not finite, or beyond any canvas).
std::optional<TextFont> text_font(const std::string& family, double size_pt, bool bold, double dpi);

// Vertical alignment: the figure's four, and CenterBaseline (the baseline
// half the ascent below the anchor), which y tick labels use.
enum class VPlace { Top, Center, Baseline, Bottom, CenterBaseline };
VPlace to_vplace(VAlign v);

// How a turned text meets its anchor: aligned by its own box and then turned
// about the anchor (a flat y axis label), or turned first and aligned by the
// bounding rectangle of the turned box (the 3-D area's labels).
enum class Turn { AfterAligning, BeforeAligning };

struct TextSpec {
    QString text;
    TextFont font;
    QPointF anchor; // device px
    HAlign h = HAlign::Left;
    VPlace v = VPlace::Baseline;
    double angle_deg = 0; // counter-clockwise on the screen
    Turn turn = Turn::AfterAligning;
};

struct Glyphs; // a text's outlines at the reference size, shared

// A text placed on the canvas, device px. Moving it keeps its measure.
class PlacedText {
public:
    const QString& text() const { return text_; }
    const TextFont& font() const { return font_; }
    // Box of the text on the canvas (of the turned box, when turned).
    const QRectF& box() const { return box_; }
    // Maps the text's own frame (pen at the origin on the baseline, x along
    // the baseline, device px) onto the canvas.
    const QTransform& to_canvas() const { return to_canvas_; }

    void translate(const QPointF& d);

    // The glyph outlines on the canvas; made at the first call and kept.
    const QPainterPath& outline() const;

private:
    friend std::optional<PlacedText> place_text(const TextSpec& spec);
    QString text_;
    TextFont font_;
    std::shared_ptr<const Glyphs> glyphs_;
    QTransform to_canvas_;
    QRectF box_;
    mutable std::optional<QPainterPath> outline_;
};

// What a text is to its plot area.
// Label: an overlay's label that found room; Legend: a legend's text.
enum class TextRole { TickLabel, Offset, AxisLabel, Title, Element, Label, Legend };

// A laid-out text as callers see it, for checks and for finding room.
struct TextBox {
    TextRole role = TextRole::Element;
    int axis = -1; // 0 x, 1 y, 2 z; -1 for the title and a figure's own texts
    QString text;
    QRectF box; // device px
};

// A placed text and what it is to its plot area, as layouts keep it.
struct AreaText {
    TextRole role = TextRole::Element;
    int axis = -1;
    PlacedText placed;

    TextBox box() const { return {role, axis, placed.text(), placed.box()}; }
};

// None when there is nothing to draw: no text, no font, an anchor that is
// not a number.
std::optional<PlacedText> place_text(const TextSpec& spec);

// Loads `family` in the weight given and shapes what every placement
// measures, so that the first text placed in it does not wait for the font.
void prepare_font(const QString& family, bool bold);

// As the target's TextOutput says: Outlines fill the glyphs (pixels, and
// vector files that ask for outlined fonts); Text hands the device the text
// itself at the same place and size, so that a PDF or SVG file holds text
// that can be searched and edited.
void draw_text(QPainter& painter, const PlacedText& text, const QColor& colour, const PaintTarget& target);

// Finding room for texts, in device px.

// Room between two boxes; 0 when they touch or overlap.
double clearance(const QRectF& a, const QRectF& b);

// Whether `box` keeps `gap` clear of every one of `others`.
bool clear_of_all(const QRectF& box, const std::vector<QRectF>& others, double gap);

// How far a box must travel along `dir` (a unit vector) to keep `gap` clear
// of every obstacle; 0 when it already does.
double travel_until_clear(const QRectF& box, const QPointF& dir, const std::vector<QRectF>& obstacles, double gap);

} // namespace virelle::plot
