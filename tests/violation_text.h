// Every field of a violation as one line of text, so that two checks can be
// held to byte-identical records.
#pragma once

#include <dtcheck-schema.h>

#include <string>
#include <vector>

#include "reason/decide.h"

// Renders a violation, its reason and its kept trace as one string, so that comparing two strings
// compares the printed fields together. Numbers are written with std::to_string and text goes
// through violation_field, where a null pointer becomes (null) and an empty string becomes '',
// which keeps the two apart. keep_violation_text is the callback that appends these lines to a
// vector, in the order the violations are reported. The strings are copies, so they can be
// compared after the check has returned.
inline std::string violation_field(const char *text) { return text == nullptr ? "(null)" : "'" + std::string(text) + "'"; }

// For fields that come with a length: exactly that many bytes are copied, with no search for a
// terminator, so a zero byte inside the text is kept. On null the length is not looked at.
inline std::string violation_field(const char *text, size_t length) {
  return text == nullptr ? "(null)" : "'" + std::string(text, length) + "'";
}

inline std::string violation_text(const dts_violation &v) {
  const dts_reason &r = v.reason;
  std::string line = std::to_string(v.kind) + " " + violation_field(v.confdir) + " " + violation_field(v.file) + ":" +
                     std::to_string(v.line) + " " + violation_field(v.package) + " " + violation_field(v.section) +
                     " " + violation_field(v.type) + " #" + std::to_string(v.index) + " " + violation_field(v.option) +
                     " [" + std::to_string(v.item) + "] " + violation_field(v.value, v.value_length) + " " +
                     violation_field(v.expression) + " rule " + std::to_string(v.rule_line) + " quote " +
                     std::to_string(v.quote_line) + " severity " + std::to_string(v.severity) + " " +
                     violation_field(v.rule_file) + " " + violation_field(v.message) + " " +
                     violation_field(v.condition) + " " + violation_field(v.suggestion) + " trace";
  if (v.trace == nullptr) line += " none";
  // A kept evaluation's steps, every field but the reason's constant words.
  for (size_t i = 0; v.trace != nullptr && i < v.trace->steps.used; ++i) {
    const trace_step &t = v.trace->steps.steps[i];
    // Of the step's reason only the code is written. A step reads as node, depth, piece/of, cut,
    // offset+length and so on, so a change in any one of them changes the line.
    line += " [" + std::to_string(t.node) + " " + std::to_string(t.depth) + " " + std::to_string(t.piece) + "/" +
            std::to_string(t.of) + " " + std::to_string(t.cut) + " " + std::to_string(t.offset) + "+" +
            std::to_string(t.length) + " " + std::to_string(t.tried) + " " + std::to_string(t.origin) + " " +
            std::to_string(t.code) + (t.accepted ? " yes" : " no") + (t.recorded ? " own " : " ") +
            std::to_string(t.reason.code) + " " + std::to_string(t.left_out) + "]";
  }
  if (v.trace != nullptr)
    line += " left out " + std::to_string(v.trace->steps.left_out) + (v.trace->steps.cut_short ? " cut" : "");
  // Both figures are written whatever figure_count says, so two records also differ when a figure
  // beyond the count differs.
  line += " | reason " + std::to_string(r.code) + " " + violation_field(r.name) + " figures " +
          std::to_string(r.figure_count) + " " + std::to_string(r.figures[0]) + " " + std::to_string(r.figures[1]) +
          " " + violation_field(r.text) + " " + violation_field(r.phrase, r.phrase_length) + " " +
          violation_field(r.node, r.node_length) + " " + violation_field(r.alternative, r.alternative_length) + " " +
          std::to_string(r.alternative_place) + "/" + std::to_string(r.alternatives) + " piece " +
          std::to_string(r.piece) + "/" + std::to_string(r.pieces) + " at " + std::to_string(r.piece_offset) + "+" +
          std::to_string(r.piece_length);
  return line;
}

// A violation callback that keeps each record's text in a
// std::vector<std::string>.
inline int keep_violation_text(void *data, const dts_violation *v) {
  static_cast<std::vector<std::string> *>(data)->push_back(violation_text(*v));
  // Zero lets the check go on to its next violation, so the vector ends up with all of them.
  return 0;
}
