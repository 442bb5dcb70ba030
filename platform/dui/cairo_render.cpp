/*
 * Draws the window toolkit's shapes, text and images with Cairo and Pango onto an in-memory ARGB
 * surface. BeginFrame or BeginPartialFrame has to come first: until then there is no drawing
 * context and the drawing calls return without effect. Clips nest on Cairo's save stack, so pushes
 * and pops must pair up. Images are loaded once and kept by path, while text measuring has its own
 * small context and works without a frame. The finished picture is read back through the pixel
 * calls or written as a PNG.
 */
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <map>

#include "platform/dui/render.h"
#include "platform/dui/zip_source.h"

namespace DuiLib {

namespace {
// Splits 0xAARRGGBB into Cairo's 0 to 1 channels without premultiplying, since Cairo does that
// itself. 0x80FF0000 becomes red 1.0 with alpha 128/255, about half transparent.
void SetColor(cairo_t* cr, DWORD argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}
// Only adds to the path; the caller clips, fills or strokes it. Corners are circular with one
// radius, the smallest of rx, ry and half of each side: a 100 by 20 box asked for 15 gets 10, so
// arcs never overlap. A radius of zero or less gives a plain rectangle.
void RoundPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  double r = std::min({rx, ry, w / 2, h / 2}) / 1.0;
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Without a new sub-path Cairo would join any current point to the first arc with a line. The
  // arcs run clockwise from the top right, and Cairo adds the straight sides between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}
// Returns double so that halving keeps the fraction: a width of 5 gives 2.5, not 2.
double W(const RECT& rc) { return rc.right - rc.left; }
double H(const RECT& rc) { return rc.bottom - rc.top; }
}  // namespace

struct CCairoRenderer::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Owns its surfaces. A null entry records a failed load, so a bad path is not read again on each
  // paint until ForgetImage removes it.
  std::map<std::string, cairo_surface_t*> images;
  // Layout for MeasureText, bound to the 1 by 1 surface below so that sizes can be asked for
  // before any frame exists.
  PangoLayout* measure = nullptr;
  cairo_surface_t* measureSurface = nullptr;
  cairo_t* measureCr = nullptr;

  Impl() {
    measureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    measureCr = cairo_create(measureSurface);
    measure = pango_cairo_create_layout(measureCr);
  }
  ~Impl() {
    for (auto& [k, s] : images)
      if (s) cairo_surface_destroy(s);
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    g_object_unref(measure);
    cairo_destroy(measureCr);
    cairo_surface_destroy(measureSurface);
  }
  // Returns a surface still owned by the cache, or null if loading failed. Callers must not
  // destroy it, and it is gone once ForgetImage drops the path.
  cairo_surface_t* Image(const std::string& path) {
    auto it = images.find(path);
    if (it != images.end()) return it->second;
    cairo_surface_t* s = nullptr;
    if (zipsource::IsArchiveName(path)) {
      std::string bytes;
      if (!zipsource::ReadFile(path, &bytes)) {
        images[path] = nullptr;
        return nullptr;
      }
      // The pair is the text being read and the offset reached so far. Cairo reads the whole PNG
      // inside this call, so pointing at the local bytes is enough.
      std::pair<const std::string*, std::size_t> reader{&bytes, 0};
      s = cairo_image_surface_create_from_png_stream(
          [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<std::pair<const std::string*, std::size_t>*>(closure);
            // The offset never passes the size, so the subtraction cannot wrap. A request for more
            // than is left fails the load instead of reading past the end.
            if (r->first->size() - r->second < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->first->data() + r->second, length);
            r->second += length;
            return CAIRO_STATUS_SUCCESS;
          },
          &reader);
    } else {
      s = cairo_image_surface_create_from_png(path.c_str());
    }
    // Cairo reports a failed load through an error surface, not a null pointer. It is turned into
    // null here so that callers need only one test.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      s = nullptr;
    }
    images[path] = s;
    return s;
  }
  static void ApplyFont(PangoLayout* layout, const TFontInfo& font) {
    PangoFontDescription* d = pango_font_description_new();
    // the named family first, a CJK-capable family for what it lacks
    std::string family = font.sFontName + ",Noto Sans CJK SC,sans-serif";
    pango_font_description_set_family(d, family.c_str());
    // An absolute size is in device units, so 14 means 14 pixels whatever the font resolution is.
    // Zero or negative sizes fall back to 12.
    pango_font_description_set_absolute_size(d, (font.iSize > 0 ? font.iSize : 12) * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.bItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    PangoAttrList* attrs = pango_attr_list_new();
    if (font.bUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // Set even when the list is empty: the measuring layout is reused, and an underline from the
    // previous call would otherwise stay on it.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
};

CCairoRenderer::CCairoRenderer() : impl_(std::make_unique<Impl>()) {}
CCairoRenderer::~CCairoRenderer() = default;

// Replaces both surface and context, so the old pixels are lost and the new frame starts fully
// transparent. Sizes below 1 are raised to 1.
void CCairoRenderer::BeginFrame(int width, int height) {
  if (impl_->cr) cairo_destroy(impl_->cr);
  if (impl_->surface) cairo_surface_destroy(impl_->surface);
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
  impl_->cr = cairo_create(impl_->surface);
}
// Keeps the last frame's pixels and clears only the dirty part, if the size is unchanged.
// Otherwise it starts a new frame and widens *dirty to the whole area, so the caller must read
// *dirty back and repaint all of it.
void CCairoRenderer::BeginPartialFrame(int width, int height, RECT* dirty) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (!impl_->surface || width != Width() || height != Height()) {
    BeginFrame(width, height);
    *dirty = RECT{0, 0, width, height};
  } else {
    if (impl_->cr) cairo_destroy(impl_->cr);
    // A fresh context on the same surface drops any clip or saved state left from the last frame.
    impl_->cr = cairo_create(impl_->surface);
  }
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, dirty->left, dirty->top, W(*dirty), H(*dirty));
  cairo_clip(cr);
  // The inner save confines the CLEAR operator to this one paint. The clip set before it stays, so
  // later drawing cannot touch pixels outside the dirty part.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}
// The pixels are premultiplied ARGB and still belong to the surface, so the pointer ends with the
// next BeginFrame. Rows must be stepped by the stride, which is in bytes. The flush completes
// pending drawing before memory is read directly.
const std::uint32_t* CCairoRenderer::Pixels(int* stride) const {
  if (!impl_->surface) return nullptr;
  cairo_surface_flush(impl_->surface);
  if (stride) *stride = cairo_image_surface_get_stride(impl_->surface);
  return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(impl_->surface));
}
// Narrows the current clip, never widens it. The save made here is what PopClip undoes; with no
// context both do nothing, so pairs stay balanced.
void CCairoRenderer::PushClip(const RECT& rc) {
  if (!impl_->cr) return;
  cairo_save(impl_->cr);
  cairo_rectangle(impl_->cr, rc.left, rc.top, W(rc), H(rc));
  cairo_clip(impl_->cr);
}
void CCairoRenderer::PushClipEllipse(const RECT& rc) {
  if (!impl_->cr) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  // The second save holds only the scaling. The path is not part of the saved state, so the
  // restore removes the transform but leaves the ellipse to clip with, and one save remains for
  // PopClip.
  cairo_save(cr);
  cairo_translate(cr, rc.left + W(rc) / 2, rc.top + H(rc) / 2);
  // A scale of zero would put the context into an error state and stop all later drawing, hence
  // the floor of 1.
  cairo_scale(cr, std::max(1.0, W(rc) / 2), std::max(1.0, H(rc) / 2));
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_clip(cr);
}
// Width and height are the full size of the corner ellipse, so 10 means a radius of 5.
void CCairoRenderer::PushClipRoundRect(const RECT& rc, int width, int height) {
  if (!impl_->cr) return;
  cairo_save(impl_->cr);
  RoundPath(impl_->cr, rc.left, rc.top, W(rc), H(rc), width / 2.0, height / 2.0);
  cairo_clip(impl_->cr);
}
void CCairoRenderer::PopClip() {
  if (impl_->cr) cairo_restore(impl_->cr);
}
void CCairoRenderer::FillRect(const RECT& rc, DWORD argb) {
  if (!impl_->cr) return;
  SetColor(impl_->cr, argb);
  cairo_rectangle(impl_->cr, rc.left, rc.top, W(rc), H(rc));
  cairo_fill(impl_->cr);
}
// Blends from a at the top or left edge to b at the opposite one. The context takes its own
// reference to the pattern, so the local one is released at the end.
void CCairoRenderer::FillGradient(const RECT& rc, DWORD a, DWORD b, bool vertical) {
  if (!impl_->cr) return;
  cairo_pattern_t* p = vertical ? cairo_pattern_create_linear(0, rc.top, 0, rc.bottom)
                                : cairo_pattern_create_linear(rc.left, 0, rc.right, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, ((a >> 16) & 0xFF) / 255.0, ((a >> 8) & 0xFF) / 255.0, (a & 0xFF) / 255.0, (a >> 24) / 255.0);
  cairo_pattern_add_color_stop_rgba(p, 1, ((b >> 16) & 0xFF) / 255.0, ((b >> 8) & 0xFF) / 255.0, (b & 0xFF) / 255.0, (b >> 24) / 255.0);
  cairo_set_source(impl_->cr, p);
  cairo_rectangle(impl_->cr, rc.left, rc.top, W(rc), H(rc));
  cairo_fill(impl_->cr);
  cairo_pattern_destroy(p);
}
void CCairoRenderer::DrawRect(const RECT& rc, int size, DWORD argb) {
  if (!impl_->cr || size <= 0) return;
  SetColor(impl_->cr, argb);
  cairo_set_line_width(impl_->cr, size);
  // Cairo centres a line on its path, so the path moves in by half the width to keep the frame
  // inside rc. For 0 to 10 with size 2 the path runs 1 to 9 and the ink covers 0 to 2 and 8 to 10.
  cairo_rectangle(impl_->cr, rc.left + size / 2.0, rc.top + size / 2.0, W(rc) - size, H(rc) - size);
  cairo_stroke(impl_->cr);
}
void CCairoRenderer::DrawRoundRect(const RECT& rc, int size, int w, int h, DWORD argb) {
  if (!impl_->cr || size <= 0) return;
  SetColor(impl_->cr, argb);
  cairo_set_line_width(impl_->cr, size);
  // The radius applies to the middle of the line: w of 10 with size 2 gives 5 on the path and 6 at
  // the outer edge.
  RoundPath(impl_->cr, rc.left + size / 2.0, rc.top + size / 2.0, W(rc) - size, H(rc) - size, w / 2.0, h / 2.0);
  cairo_stroke(impl_->cr);
}
void CCairoRenderer::FillRoundRect(const RECT& rc, int w, int h, DWORD argb) {
  if (!impl_->cr) return;
  SetColor(impl_->cr, argb);
  RoundPath(impl_->cr, rc.left, rc.top, W(rc), H(rc), w / 2.0, h / 2.0);
  cairo_fill(impl_->cr);
}
void CCairoRenderer::DrawLine(int x1, int y1, int x2, int y2, int size, DWORD argb) {
  if (!impl_->cr) return;
  SetColor(impl_->cr, argb);
  cairo_set_line_width(impl_->cr, std::max(1, size));
  // The half pixel puts the line on pixel centres, so a straight one-pixel line fills one row or
  // column instead of half covering two.
  cairo_move_to(impl_->cr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(impl_->cr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(impl_->cr);
}
void CCairoRenderer::FillEllipse(const RECT& rc, DWORD argb) {
  if (!impl_->cr || W(rc) <= 0 || H(rc) <= 0) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, rc.left + W(rc) / 2, rc.top + H(rc) / 2);
  cairo_scale(cr, W(rc) / 2, H(rc) / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  SetColor(cr, argb);
  cairo_fill(cr);
}
// Angles are in degrees, clockwise from the right-hand side: start 0 with sweep 90 runs from the
// right to the bottom.
void CCairoRenderer::DrawArc(const RECT& rc, double startDeg, double sweepDeg, int size, DWORD argb) {
  if (!impl_->cr || W(rc) <= 0 || H(rc) <= 0) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, rc.left + W(rc) / 2, rc.top + H(rc) / 2);
  cairo_scale(cr, W(rc) / 2, H(rc) / 2);
  double a1 = startDeg * M_PI / 180, a2 = (startDeg + sweepDeg) * M_PI / 180;
  // cairo_arc raises the end angle until it passes the start, so a sweep of -90 would come out as
  // 270 the other way round. Negative sweeps need the other call.
  if (sweepDeg >= 0) cairo_arc(cr, 0, 0, 1, a1, a2);
  else cairo_arc_negative(cr, 0, 0, 1, a1, a2);
  // The scaling is dropped before the stroke, else the line would be thicker along one axis in a
  // rectangle that is not square.
  cairo_restore(cr);
  SetColor(cr, argb);
  cairo_set_line_width(cr, std::max(1, size));
  cairo_stroke(cr);
}
// A maxWidth of zero or less means no wrapping. Since the layout is shared, font, width and text
// are all set again on each call.
SIZE CCairoRenderer::MeasureText(const std::string& text, const TFontInfo& font, int maxWidth) {
  PangoLayout* l = impl_->measure;
  Impl::ApplyFont(l, font);
  pango_layout_set_width(l, maxWidth > 0 ? maxWidth * PANGO_SCALE : -1);
  pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(l, text.c_str(), static_cast<int>(text.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(l, &w, &h);
  // Pango gives even an empty text the height of one line, so that case is forced to 0.
  return SIZE{w, text.empty() ? 0 : h};
}
void CCairoRenderer::DrawText(const RECT& rc, const std::string& text, const TFontInfo& font, DWORD argb, UINT style) {
  DrawTextRuns(rc, text, {}, font, argb, style);
}
void CCairoRenderer::DrawTextRuns(const RECT& rc, const std::string& text, const std::vector<TTextRun>& runs,
                                  const TFontInfo& font, DWORD argb, UINT style) {
  if (!impl_->cr || text.empty()) return;
  cairo_t* cr = impl_->cr;
  PangoLayout* l = pango_cairo_create_layout(cr);
  Impl::ApplyFont(l, font);
  pango_layout_set_text(l, text.c_str(), static_cast<int>(text.size()));
  if (!runs.empty()) {
    PangoAttrList* attrs = pango_attr_list_new();
    for (const TTextRun& run : runs) {
      // Runs are half-open byte ranges into the text, as Pango counts them. Empty, reversed or
      // overlong ones are skipped, and text outside the runs takes argb.
      if (run.begin >= run.end || run.end > text.size()) continue;
      // Pango channels have 16 bits. Multiplying by 257 maps 255 to exactly 65535.
      auto channel = [&](int shift) { return static_cast<guint16>(((run.argb >> shift) & 0xFF) * 257); };
      PangoAttribute* colour = pango_attr_foreground_new(channel(16), channel(8), channel(0));
      colour->start_index = static_cast<guint>(run.begin);
      colour->end_index = static_cast<guint>(run.end);
      pango_attr_list_insert(attrs, colour);
      PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(24));
      alpha->start_index = static_cast<guint>(run.begin);
      alpha->end_index = static_cast<guint>(run.end);
      pango_attr_list_insert(attrs, alpha);
    }
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
  }
  if (style & DT_WORDBREAK) {
    pango_layout_set_width(l, std::max(1.0, W(rc)) * PANGO_SCALE);
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  } else if (style & DT_END_ELLIPSIS) {
    pango_layout_set_width(l, std::max(1.0, W(rc)) * PANGO_SCALE);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
  }
  pango_layout_set_alignment(l, (style & DT_CENTER) ? PANGO_ALIGN_CENTER : (style & DT_RIGHT) ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
  int tw = 0, th = 0;
  // Measured only after width and wrapping are set, because th must count the wrapped lines for
  // the vertical placement.
  pango_layout_get_pixel_size(l, &tw, &th);
  double x = rc.left, y = rc.top;
  // With a width set, Pango has already aligned the lines inside it, and a shift here would move
  // them twice. Without one the shift is made by hand: a 40 wide text centred in 100 starts 30 in.
  if (!(style & (DT_WORDBREAK | DT_END_ELLIPSIS))) {
    if (style & DT_CENTER) x += (W(rc) - tw) / 2;
    else if (style & DT_RIGHT) x += W(rc) - tw;
  }
  if (style & DT_VCENTER) y += (H(rc) - th) / 2;
  else if (style & DT_BOTTOM) y += H(rc) - th;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, W(rc), H(rc));
  cairo_clip(cr);
  SetColor(cr, argb);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, l);
  cairo_restore(cr);
  g_object_unref(l);
}
bool CCairoRenderer::GetImageSize(const std::string& path, SIZE* size) {
  cairo_surface_t* s = impl_->Image(path);
  if (!s) return false;
  size->cx = cairo_image_surface_get_width(s);
  size->cy = cairo_image_surface_get_height(s);
  return true;
}
bool CCairoRenderer::DrawImage(const RECT& rcDest, const std::string& path, const TDrawInfo& info) {
  cairo_surface_t* img = impl_->Image(path);
  if (!img || !impl_->cr) return false;
  cairo_t* cr = impl_->cr;
  double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
  RECT src = info.bSource ? info.rcSource : RECT{0, 0, static_cast<LONG>(iw), static_cast<LONG>(ih)};
  if (W(src) <= 0 || H(src) <= 0 || W(rcDest) <= 0 || H(rcDest) <= 0) return false;
  // Each axis is cut at four positions. A 30 wide source with corners of 10 gives 0, 10, 20, 30;
  // drawn 100 wide they become 0, 10, 90, 100, so only the middle column stretches, from 10 to 80.
  // With no corners the outer parts are empty and skipped, and the whole image stretches as one.
  const RECT& c = info.rcCorner;
  // Nine parts: corners keep their size, edges and the middle stretch.
  double sx[4] = {static_cast<double>(src.left), static_cast<double>(src.left + c.left), static_cast<double>(src.right - c.right), static_cast<double>(src.right)};
  double sy[4] = {static_cast<double>(src.top), static_cast<double>(src.top + c.top), static_cast<double>(src.bottom - c.bottom), static_cast<double>(src.bottom)};
  double dx[4] = {static_cast<double>(rcDest.left), static_cast<double>(rcDest.left + c.left), static_cast<double>(rcDest.right - c.right), static_cast<double>(rcDest.right)};
  double dy[4] = {static_cast<double>(rcDest.top), static_cast<double>(rcDest.top + c.top), static_cast<double>(rcDest.bottom - c.bottom), static_cast<double>(rcDest.bottom)};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (info.bHole && i == 1 && j == 1) continue;
      double sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
      double dw = dx[i + 1] - dx[i], dh = dy[j + 1] - dy[j];
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      cairo_save(cr);
      cairo_rectangle(cr, dx[i], dy[j], dw, dh);
      cairo_clip(cr);
      // The origin moves to the part's corner before scaling, and the image is then offset by -sx,
      // -sy in source pixels so that the matching source corner lands there.
      cairo_translate(cr, dx[i], dy[j]);
      cairo_scale(cr, dw / sw, dh / sh);
      cairo_set_source_surface(cr, img, -sx[i], -sy[j]);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // no fading at the edges
      cairo_paint_with_alpha(cr, info.uFade / 255.0);
      cairo_restore(cr);
    }
  }
  return true;
}
void CCairoRenderer::DrawPixels(const RECT& rc, const std::uint32_t* pixels, int width, int height, int stride) {
  if (!impl_->cr || !pixels || width <= 0 || height <= 0 || W(rc) <= 0 || H(rc) <= 0) return;
  // Wraps the caller's premultiplied pixels without copying; stride is in bytes. The restore and
  // destroy below give up both references, so the memory need only last for this call.
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)), CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, W(rc), H(rc));
  cairo_clip(cr);
  cairo_translate(cr, rc.left, rc.top);
  cairo_scale(cr, W(rc) / width, H(rc) / height);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}
// An empty path drops the whole cache. Failed loads are forgotten too, so the next use tries the
// file again.
void CCairoRenderer::ForgetImage(const std::string& path) {
  for (auto it = impl_->images.begin(); it != impl_->images.end();) {
    if (path.empty() || it->first == path) {
      if (it->second) cairo_surface_destroy(it->second);
      it = impl_->images.erase(it);
    } else {
      ++it;
    }
  }
}
int CCairoRenderer::Width() const { return impl_->surface ? cairo_image_surface_get_width(impl_->surface) : 0; }
int CCairoRenderer::Height() const { return impl_->surface ? cairo_image_surface_get_height(impl_->surface) : 0; }
// Tells a transparent pixel from one outside the frame, which GetPixel reports as 0 in both cases.
bool CCairoRenderer::ReadPixel(int x, int y, DWORD* argb) const {
  if (!impl_->surface || x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
  if (argb) *argb = GetPixel(x, y);
  return true;
}
DWORD CCairoRenderer::GetPixel(int x, int y) const {
  if (!impl_->surface || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride + x * 4);
  std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  // Undoes the premultiplying, rounding to nearest: a stored 64 under alpha 128 gives (64 * 255 +
  // 64) / 128 = 128. Alpha 0 has returned already, so there is no division by zero.
  auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}
bool CCairoRenderer::WritePng(const std::string& path) const {
  if (!impl_->surface) return false;
  return cairo_surface_write_to_png(impl_->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace DuiLib
