/*
 * Renders a list of RunRecord values as one self-contained HTML page. writeRunIndex writes the
 * head and style, then a navigation bar when there is more than one run, then hands each run to
 * writeSteps, which writes one block per step. Every piece of record text passes through
 * htmlEscaped before it reaches the page. The file is opened in truncating binary mode, and
 * success is judged from the stream state after a final flush.
 */
#include "host/run_index.h"

#include <fstream>

namespace quillmere {

namespace {

// Replaces &, <, > and the double quote with entities; any other character, the single quote
// included, is copied unchanged, and every attribute this file writes is double-quoted.
std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void writeSteps(std::ostream& out, const RunRecord& run) {
  for (const auto& entry : run.steps) {
    // A step with a failure also gets the "failed" class, which the style draws with a red left
    // border.
    out << "<div class=\"step" << (entry.failure.empty() ? "" : " failed") << "\"><span class=\"line\">" << entry.line
        << "</span><code>" << htmlEscaped(entry.source) << "</code>\n";
    if (!entry.failure.empty()) out << "<p><strong>" << htmlEscaped(entry.failure) << "</strong></p>\n";
    // A snapshot takes precedence over an outline: when both are set, only the picture is shown.
    if (!entry.snapshot.empty()) {
      // The folder prefix points each run at its own files, e.g. folder "login/" and snapshot "s3"
      // show login/s3.png and link to login/s3.txt.
      const std::string picture = htmlEscaped(run.folder + entry.snapshot);
      out << "<a href=\"" << picture << ".txt\"><img src=\"" << picture << ".png\" alt=\"" << htmlEscaped(entry.snapshot)
          << "\"></a>\n";
    } else if (!entry.outline.empty()) {
      out << "<pre>" << htmlEscaped(entry.outline) << "</pre>\n";
    }
    out << "</div>\n";
  }
}

}  // namespace

bool writeRunIndex(const std::string& path, const std::vector<RunRecord>& runs) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>Quillmere run</title>\n"
         "<style>body{font-family:sans-serif;margin:2em;background:#f4f4f4}"
         ".step{background:#fff;margin:0 0 1em;padding:.8em 1em;border-radius:6px}"
         ".line{color:#888;width:4em;display:inline-block}.failed{border-left:6px solid #c33}"
         "img{width:320px;border:1px solid #ccc;margin-top:.5em;display:block}"
         "pre{font-size:11px;max-height:24em;overflow:auto;background:#fafafa}"
         "nav a{margin-right:1em}</style></head><body>\n"
         "<h1>Quillmere run</h1>\n";
  // The navigation bar and the per-run headings appear only with several runs; the anchors run-0,
  // run-1 and so on pair links with headings through the same index i.
  if (runs.size() > 1) {
    out << "<nav>";
    for (size_t i = 0; i < runs.size(); ++i)
      out << "<a href=\"#run-" << i << "\">" << htmlEscaped(runs[i].script) << (runs[i].status ? " (failed)" : "")
          << "</a>";
    out << "</nav>\n";
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const RunRecord& run = runs[i];
    if (runs.size() > 1) {
      out << "<h2 id=\"run-" << i << "\">" << htmlEscaped(run.script) << "</h2>\n";
    } else if (!run.script.empty()) {
      out << "<p>Script: " << htmlEscaped(run.script) << "</p>\n";
    }
    writeSteps(out, run);
  }
  out << "</body></html>\n";
  // Flushing before the stream is tested makes a failed write of buffered output show up in the
  // result.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace quillmere
