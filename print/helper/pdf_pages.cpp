#include "print/helper/pdf_pages.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "platform/text/codepage.h"

namespace {
// The printer's own pitch: 10 characters and 6 lines to the inch.
constexpr double columnPitch = 7.2;
constexpr double linePitch = 12.0;
// The widest line the program prints: 72 text columns and the mark column.
constexpr int pageColumns = 73;

// A font face of fontconfig's choosing, with the characters it holds.
struct Face {
  cairo_font_face_t* face = nullptr;
  FcCharSet* chars = nullptr;  // owned by the pattern
  FcPattern* pattern = nullptr;
};

// The faces a PDF is drawn with: the one named first, then one for each character it lacks.
struct Faces {
  std::vector<Face> faces;
  std::map<char32_t, size_t> fallback;  // character -> index in faces
  FcPattern* request = nullptr;

  ~Faces() {
    for (Face& f : faces) {
      cairo_font_face_destroy(f.face);
      FcPatternDestroy(f.pattern);
    }
    if (request) FcPatternDestroy(request);
  }

  bool add(FcPattern* match) {
    Face f;
    f.pattern = match;
    FcPatternGetCharSet(match, FC_CHARSET, 0, &f.chars);
    f.face = cairo_ft_font_face_create_for_pattern(match);
    if (cairo_font_face_status(f.face) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(f.face);
      FcPatternDestroy(match);
      return false;
    }
    faces.push_back(f);
    return true;
  }

  bool open(const std::string& family) {
    if (!FcInit()) return false;
    request = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (request == nullptr) return false;
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    return match != nullptr && add(match);
  }

  // The face that draws c: the first one when it holds c, else the best of fontconfig's list
  // that does (the first face, showing its blank, when none does).
  size_t faceFor(char32_t c) {
    if (faces[0].chars == nullptr || FcCharSetHasChar(faces[0].chars, c)) return 0;
    auto known = fallback.find(c);
    if (known != fallback.end()) return known->second;
    size_t chosen = 0;
    for (size_t i = 1; i < faces.size() && chosen == 0; ++i)
      if (faces[i].chars && FcCharSetHasChar(faces[i].chars, c)) chosen = i;
    if (chosen == 0) {
      FcPattern* p = FcPatternDuplicate(request);
      FcCharSet* set = FcCharSetCreate();
      FcCharSetAddChar(set, c);
      FcPatternAddCharSet(p, FC_CHARSET, set);
      FcCharSetDestroy(set);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, p, &result);
      FcPatternDestroy(p);
      FcCharSet* has = nullptr;
      if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c)) {
        if (add(match)) chosen = faces.size() - 1;
      } else if (match) {
        FcPatternDestroy(match);
      }
    }
    fallback[c] = chosen;
    return chosen;
  }
};

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::u32string glyphsOf(std::string_view line) {
  std::u32string out;
  for (char c : line) {
    auto b = static_cast<unsigned char>(c);
    out += b == 0 ? U' ' : cp437Unicode[b];
  }
  return out;
}

// Draws the characters [from, to) of a line, all in one face, each on its column, with the text
// they stand for.
void drawRun(cairo_t* cr, const std::u32string& line, size_t from, size_t to, double left, double baseline) {
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;
  for (size_t i = from; i < to; ++i) {
    size_t before = utf8.size();
    appendUtf8(utf8, line[i]);
    clusters.push_back({static_cast<int>(utf8.size() - before), 1});
  }
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  std::vector<cairo_glyph_t> glyphs;
  for (size_t i = from; i < to; ++i) {
    std::string one;
    appendUtf8(one, line[i]);
    cairo_glyph_t* g = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, one.data(), static_cast<int>(one.size()), &g, &count, nullptr,
                                         nullptr, nullptr) != CAIRO_STATUS_SUCCESS ||
        count < 1) {
      cairo_glyph_free(g);
      glyphs.push_back({0, 0, 0});
    } else {
      glyphs.push_back(g[0]);
      cairo_glyph_free(g);
    }
    glyphs.back().x = left + static_cast<double>(i) * columnPitch;
    glyphs.back().y = baseline;
  }
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                         clusters.data(), static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string pdfOfSheets(const std::vector<PrintedSheet>& sheets, const PdfSettings& settings, std::string& why) {
  Faces faces;
  if (!faces.open(settings.font)) {
    why = "fontconfig finds no font for \"" + settings.font + "\"";
    return {};
  }
  std::string pdf;
  const PaperSize paper = settings.paper;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendTo, &pdf, paper.width, paper.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, settings.title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "letters");
  cairo_t* cr = cairo_create(surface);

  // The size at which a character of the first face is exactly one column wide.
  cairo_set_font_face(cr, faces.faces[0].face);
  cairo_set_font_size(cr, 10);
  cairo_text_extents_t m;
  cairo_text_extents(cr, "M", &m);
  const double size = m.x_advance > 0 ? 10 * columnPitch / m.x_advance : 12;
  cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // The program's page in the middle of the sheet; each line's glyphs in the middle of its row.
  const double left = (paper.width - pageColumns * columnPitch) / 2;
  const double top = (paper.height - sheetLines * linePitch) / 2;
  const double rise = (linePitch - (fe.ascent + fe.descent)) / 2 + fe.ascent;

  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const PrintedSheet& sheet : sheets) {
    for (size_t row = 0; row < sheet.lines.size(); ++row) {
      std::u32string line = glyphsOf(sheet.lines[row]);
      // Blanks are drawn too (copied text keeps them), up to the line's last character.
      size_t end = line.find_last_not_of(U' ');
      if (end == std::u32string::npos) continue;
      line.resize(end + 1);
      const double baseline = top + static_cast<double>(row) * linePitch + rise;
      for (size_t from = 0; from < line.size();) {
        size_t face = faces.faceFor(line[from]);
        size_t to = from + 1;
        while (to < line.size() && faces.faceFor(line[to]) == face) ++to;
        cairo_set_font_face(cr, faces.faces[face].face);
        cairo_set_font_size(cr, size);
        drawRun(cr, line, from, to, left, baseline);
        from = to;
      }
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    why = std::string("cairo: ") + cairo_status_to_string(status);
    return {};
  }
  return pdf;
}

PaperSize paperOfHundredthsMm(int width, int length) {
  return {width * 72.0 / 2540.0, length * 72.0 / 2540.0};
}

bool paperNamed(const std::string& name, PaperSize& paper) {
  std::string n = lower(name);
  while (!n.empty() && std::isspace(static_cast<unsigned char>(n.back()))) n.pop_back();
  if (n == "a4") paper = paperOfHundredthsMm(21000, 29700);
  else if (n == "letter") paper = {612, 792};
  else if (n == "legal") paper = {612, 1008};
  else return false;
  return true;
}

PaperSize defaultPaper() {
  PaperSize paper;
  if (const char* p = std::getenv("PAPERSIZE"); p && paperNamed(p, paper)) return paper;
  std::ifstream etc("/etc/papersize");
  for (std::string line; std::getline(etc, line);)
    if (!line.empty() && line[0] != '#') return paperNamed(line, paper) ? paper : PaperSize{};
  std::setlocale(LC_PAPER, "");
  // glibc's paper of the locale, in millimetres
  int width = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
  int height = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
  if (width == 216 && height == 279) return {612, 792};  // US Letter, rounded to millimetres
  if (width > 0 && height > 0) return paperOfHundredthsMm(width * 100, height * 100);
  return paper;
}

void releaseFontCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}
