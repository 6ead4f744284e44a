// Fonts and text: pixel fonts from the build's embedded font files, rendered
// as one-bit glyphs by the rasteriser (glyphs.h) and cached per face.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include "platform/core/core.h"
#include "platform/core/font_data.h"
#include "platform/core/glyphs.h"

// Picks a pixel face for each font asked for, renders its glyphs on first use, and measures, wraps
// and draws text with them. The faces are loaded once and owned by g_faces; fonts only borrow
// them, so several fonts can share one face and its glyph cache. DrawText strips prefixes, splits
// the rest into lines and hands each line to TextOut. Measuring and drawing both go through
// Render, which keeps widths and pen positions in step.
struct Face {
  const EmbeddedFont* file;
  GlyphFace* raster;
  int ascent, cellHeight;
  std::unordered_map<char32_t, Glyph> glyphs;
};

// A face placed in the cell that was asked for: a face shorter than the
// requested height gets the extra rows above and below its own.
struct Font {
  // Holds what was asked for, not the measures of the face that was chosen; GetFontDesc returns it
  // unchanged.
  FontDesc desc;
  Face* face;
  bool stock;
  int ascent, cellHeight;
};

namespace {

constexpr char16_t kSystemFaceName[] = u"System";
constexpr int32_t kSystemHeight = 12, kSystemWidth = 6;
constexpr char32_t kMissingGlyph = U'?';
// A pixel of height costs 4, a pixel of width 1, the wrong boldness 3. For a regular 12 high font,
// a bold face of height 12 (3) therefore beats a regular one of height 13 (4) at equal width.
constexpr int kHeightWeight = 4, kBoldMismatch = 3;  // how nearest-face matching ranks faces

bool g_facesLoaded = false;
std::vector<std::unique_ptr<Face>> g_faces;
Font g_systemFont;

[[noreturn]] void FontFailure(const char* what) {
  std::fprintf(stderr, "zelvatro: cannot load the built-in fonts (%s)\n", what);
  std::abort();
}

void LoadFaces() {
  if (g_facesLoaded) return;
  g_facesLoaded = true;
  for (int i = 0; i < kEmbeddedFontCount; ++i) {
    auto face = std::make_unique<Face>();
    face->file = &kEmbeddedFonts[i];
    std::string failed;
    face->raster = OpenGlyphFace(i, &face->ascent, &face->cellHeight, &failed);
    if (!face->raster) FontFailure(failed.c_str());
    g_faces.push_back(std::move(face));
  }
  g_systemFont.desc = {kSystemHeight, kSystemWidth, FW_NORMAL, {}};
  std::copy(std::begin(kSystemFaceName), std::end(kSystemFaceName), g_systemFont.desc.faceName);
  g_systemFont.stock = true;
}

// A width asked for is a limit where some face keeps it, since text is laid
// out for characters that wide; among those the nearest height wins.
Face* NearestFace(const FontDesc& desc) {
  LoadFaces();
  // When no face is narrow enough the limit is dropped, and width only adds to the score. A width
  // of 0 plays no part at all.
  bool narrowEnough = desc.width > 0 && std::any_of(g_faces.begin(), g_faces.end(),
                                                    [&](auto& f) { return f->file->width <= desc.width; });
  Face* best = nullptr;
  int bestScore = 0;
  bool bold = desc.weight >= FW_BOLD;
  for (auto& f : g_faces) {
    if (narrowEnough && f->file->width > desc.width) continue;
    int score = kHeightWeight * std::abs(f->file->height - desc.height);
    if (desc.width > 0) score += std::abs(f->file->width - desc.width);
    if (f->file->bold != bold) score += kBoldMismatch;
    // On equal scores the earlier embedded face stays. The face name is never compared.
    if (!best || score < bestScore) best = f.get(), bestScore = score;
  }
  return best;
}

const Glyph* Render(Face* face, char32_t c) {
  auto it = face->glyphs.find(c);
  if (it != face->glyphs.end()) return &it->second;
  Glyph g;
  GlyphStatus status = RenderGlyph(face->raster, c, &g);
  if (status == GlyphStatus::NotInFace) return c == kMissingGlyph ? nullptr : Render(face, kMissingGlyph);
  if (status == GlyphStatus::Failed) return nullptr;
  // References to unordered_map elements survive rehashing, so glyph pointers stay good while more
  // glyphs are added.
  return &face->glyphs.emplace(c, std::move(g)).first->second;
}

void PlaceInCell(Font* font) {
  Face* face = font->face;
  // A request for 16 rows on a 13 row face gives extra 3: one row above, two below. A request
  // smaller than the face leaves the cell at the face's own height, so nothing is cut off.
  int extra = std::max(0, int(font->desc.height) - face->cellHeight);
  font->ascent = face->ascent + extra / 2;
  font->cellHeight = face->cellHeight + extra;
}

Font* FontOf(Surface* s) { return s && s->font ? s->font : DefaultFont(); }

int Advance(Face* face, char16_t c) {
  const Glyph* g = Render(face, c);
  // A glyph that cannot be rendered takes no width, just as TextOut skips it without moving x.
  return g ? g->advance : 0;
}

int LineWidth(Face* face, const char16_t* text, int length) {
  int w = 0;
  for (int i = 0; i < length; ++i) w += Advance(face, text[i]);
  return w;
}

void DrawGlyph(Surface* s, const Glyph& g, int32_t x, int32_t y, int ascent) {
  // The baseline lies ascent rows below y, and g.top says how far above it the bitmap starts.
  int32_t top = y + ascent - g.top;
  for (int j = 0; j < g.height; ++j)
    for (int i = 0; i < g.width; ++i)
      if (g.ink[size_t(j) * g.width + i]) SetPixel(s, x + g.left + i, top + j, s->textColor);
}

// A negative length means zero-terminated text; null text counts as empty.
int Length(const char16_t* text, int length) {
  if (!text) return 0;
  if (length >= 0) return length;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// The lines of DrawText (see WrapText); a single line takes the whole text.
std::vector<TextLine> SplitLines(Face* face, const std::u16string& text, int width, uint32_t format) {
  std::vector<TextLine> lines;
  int n = int(text.size());
  int start = 0;
  for (;;) {
    int end = start;
    while (end < n && text[end] != u'\n') ++end;
    if (format & DT_SINGLELINE) end = n;
    // Gives up one word per round until the line fits. With 6 pixel characters and width 30, "aa
    // bb cc" measures 48, is cut at the space at index 5, and yields [0, 5) and then [6, 8).
    while ((format & DT_WORDBREAK) && LineWidth(face, text.data() + start, end - start) > width) {
      int cut = end - 1;
      while (cut > start && text[cut] != u' ') --cut;
      // No space is left to break at, so a word wider than the limit stays whole and overhangs.
      if (cut <= start) break;
      end = cut;
    }
    lines.push_back({start, end});
    // Checked after the push, so empty text still gives one empty line, and text ending in a line
    // break gives an empty last line.
    if (end >= n) break;
    start = end + 1;  // past the line break or the space that wrapped
  }
  return lines;
}

std::u16string StripPrefixes(const char16_t* text, int length, uint32_t format) {
  std::u16string out;
  for (int i = 0; i < length; ++i) {
    // Skips the '&' and lets the next character through unexamined: "&File" becomes "File", "A&&B"
    // becomes "A&B". An '&' at the very end is kept.
    if (!(format & DT_NOPREFIX) && text[i] == u'&' && i + 1 < length) ++i;  // "&&" shows one
    if (format & DT_SINGLELINE && (text[i] == u'\n' || text[i] == u'\r')) continue;
    if (text[i] != u'\r') out += text[i];
  }
  return out;
}

}  // namespace

Font* DefaultFont() {
  // The face is matched on first use and kept; later calls return the same object.
  if (!g_systemFont.face) {
    LoadFaces();
    g_systemFont.face = NearestFace(g_systemFont.desc);
    PlaceInCell(&g_systemFont);
  }
  return &g_systemFont;
}

Font* GetSystemFont() { return DefaultFont(); }

FontDesc GetFontDesc(Font* font) { return font ? font->desc : DefaultFont()->desc; }

// The caller owns the font and releases it with DeleteFont, which leaves the shared face alone.
Font* CreateFontIndirect(const FontDesc& desc) {
  auto* font = new Font{desc, NearestFace(desc), false, 0, 0};
  PlaceInCell(font);
  return font;
}

void DeleteFont(Font* font) {
  if (font && !font->stock) delete font;
}

Font* SelectFont(Surface* surface, Font* font) {
  if (!surface || !font) return nullptr;
  Font* old = surface->font;
  // Only the pointer is stored, so a font must outlive its selection.
  surface->font = font;
  return old;
}

Color SetTextColor(Surface* surface, Color color) {
  if (!surface) return 0;
  Color old = surface->textColor;
  surface->textColor = color & 0xFFFFFF;
  return old;
}

Color SetBkColor(Surface* surface, Color color) {
  if (!surface) return 0;
  Color old = surface->bkColor;
  surface->bkColor = color & 0xFFFFFF;
  return old;
}

int SetBkMode(Surface* surface, int mode) {
  if (!surface) return 0;
  int old = surface->bkMode;
  // Any mode other than TRANSPARENT is taken as OPAQUE.
  surface->bkMode = mode == TRANSPARENT ? TRANSPARENT : OPAQUE;
  return old;
}

void TextOut(Surface* surface, int32_t x, int32_t y, const char16_t* text, int length) {
  if (!surface || !surface->bitmap) return;
  length = Length(text, length);
  Font* font = FontOf(surface);
  // Text wholly above, below or right of the clip shows nothing (and cannot overflow).
  int64_t top = int64_t(y) + surface->originY;
  if (top >= surface->clip.bottom || top + font->cellHeight <= surface->clip.top) return;
  // Text left of the clip is still walked, because its advances place the glyphs that follow.
  for (int i = 0; i < length && int64_t(x) + surface->originX < surface->clip.right; ++i) {
    const Glyph* g = Render(font->face, text[i]);
    if (!g) continue;
    // The cell is filled before its glyph so the ink ends up on top. FillSpanRect gets the origin
    // added here, while DrawGlyph gets x and y without it.
    if (surface->bkMode == OPAQUE)
      FillSpanRect(surface,
                   {x + surface->originX, y + surface->originY, x + g->advance + surface->originX,
                    y + font->cellHeight + surface->originY},
                   surface->bkColor);
    DrawGlyph(surface, *g, x, y, font->ascent);
    x += g->advance;
  }
}

Size MeasureText(Surface* surface, const char16_t* text, int length) {
  Font* font = FontOf(surface);
  // A line break is measured like any other character; the height is one cell, even for empty
  // text.
  return {LineWidth(font->face, text, Length(text, length)), font->cellHeight};
}

void DrawText(Surface* surface, const char16_t* text, int length, const Rect& rect, uint32_t format) {
  if (!surface || !surface->bitmap) return;
  Font* font = FontOf(surface);
  Face* face = font->face;
  // Stripping comes first, so the line offsets index shown and not the caller's text.
  std::u16string shown = StripPrefixes(text, Length(text, length), format);
  std::vector<TextLine> lines = SplitLines(face, shown, rect.right - rect.left, format);
  Rect saved = surface->clip;
  // The clip is narrowed to rect for the drawing and put back at the end. It includes the surface
  // origin and rect does not, hence the additions.
  surface->clip = {std::max(saved.left, rect.left + surface->originX),
                   std::max(saved.top, rect.top + surface->originY),
                   std::min(saved.right, rect.right + surface->originX),
                   std::min(saved.bottom, rect.bottom + surface->originY)};
  int32_t y = rect.top;
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
    y = rect.top + (rect.bottom - rect.top - font->cellHeight) / 2;
  for (const TextLine& line : lines) {
    int w = LineWidth(face, shown.data() + line.start, line.end - line.start);
    int32_t x = rect.left;
    if (format & DT_CENTER)
      x = rect.left + (rect.right - rect.left - w) / 2;
    else if (format & DT_RIGHT)
      x = rect.right - w;
    TextOut(surface, x, y, shown.data() + line.start, line.end - line.start);
    y += font->cellHeight;
  }
  surface->clip = saved;
}

std::vector<TextLine> WrapText(Surface* surface, const std::u16string& text, int width) {
  // Works on the text as given, without stripping '&' or carriage returns, so the offsets fit the
  // caller's string.
  return SplitLines(FontOf(surface)->face, text, width, DT_WORDBREAK);
}
