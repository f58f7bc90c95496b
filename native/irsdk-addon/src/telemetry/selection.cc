#include "selection.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace irsdk {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void fillNaN(double* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i) out[i] = kNaN;
}

// Runs of one type, converted by `convert` from `bytes`, the start of a
// frame that holds every one of them (the caller checked that).
template <class Raw, class Convert>
void convertScalars(const ElementRun* run, const ElementRun* last,
                    const char* bytes, double* numbers, Convert convert) {
  for (; run != last; ++run) {
    Raw raw;
    std::memcpy(&raw, bytes + run->source, sizeof raw);
    numbers[run->target] = convert(raw);
  }
}

template <class Raw, class Convert>
void convertArrays(const ElementRun* run, const ElementRun* last,
                   const char* bytes, double* numbers, Convert convert) {
  for (; run != last; ++run) {
    const char* from = bytes + run->source;
    double* out = numbers + run->target;
    for (int32_t i = 0; i < run->count; ++i, from += sizeof(Raw)) {
      Raw raw;
      std::memcpy(&raw, from, sizeof raw);
      out[i] = convert(raw);
    }
  }
}

// The same for a frame that ends before some runs do (its buffer cut short
// by the end of the block): each run's bytes are taken as a region of their
// own, and a run that ends past the frame reads NaN.
template <class Raw, class Convert>
void convertRunsOfShortFrame(const ElementRun* run, const ElementRun* last,
                             const BlockView& frame, double* numbers,
                             Convert convert) {
  for (; run != last; ++run) {
    std::string_view bytes;
    int64_t length = static_cast<int64_t>(sizeof(Raw)) * run->count;
    if (!byteRegion(frame, run->source, length, bytes)) {
      fillNaN(numbers + run->target, run->count);
      continue;
    }
    ElementRun fromZero = *run;
    fromZero.source = 0;
    convertArrays<Raw>(&fromZero, &fromZero + 1, bytes.data(), numbers,
                       convert);
  }
}

// The conversions, as types so that each loop is compiled with its own.
struct PlainValue {
  template <class Raw>
  double operator()(Raw raw) const {
    return static_cast<double>(raw);
  }
};
struct BoolValue {
  double operator()(unsigned char raw) const { return raw != 0 ? 1.0 : 0.0; }
};

// The runs of one type: those of scalars, then those of arrays.
template <class RawType, class Convert>
struct TypeRuns {
  using Raw = RawType;
  const ElementRun* first;
  const ElementRun* arrays;
  const ElementRun* last;
  Convert convert;
};

template <class Raw, class Convert>
TypeRuns<Raw, Convert> runsOf(const Selection& selection, VariableType type,
                              Convert convert) {
  size_t code = static_cast<size_t>(type);
  const ElementRun* runs = selection.runs.data();
  return {runs + selection.runsOfType[code],
          runs + selection.arraysOfType[code],
          runs + selection.runsOfType[code + 1], convert};
}

// Calls visit(runs) for each type's runs, with its raw type and conversion.
template <class Visit>
void forEachType(const Selection& selection, Visit visit) {
  visit(runsOf<signed char>(selection, VariableType::Char, PlainValue()));
  visit(runsOf<unsigned char>(selection, VariableType::Bool, BoolValue()));
  visit(runsOf<int32_t>(selection, VariableType::Int, PlainValue()));
  visit(runsOf<uint32_t>(selection, VariableType::BitField, PlainValue()));
  visit(runsOf<float>(selection, VariableType::Float, PlainValue()));
  visit(runsOf<double>(selection, VariableType::Double, PlainValue()));
}

// Every run from the live frame into the numbers. One region, from the
// frame's start to the end of the last run, is taken through the accessor
// when the frame holds it, and every element lies inside it: that is the
// usual frame, and its elements then cost a load, a conversion and a store.
void convertFrame(Selection& selection, const BlockView& frame) {
  double* numbers = selection.numbers.data();
  std::string_view region;
  if (!byteRegion(frame, 0, selection.runsEnd, region)) {
    forEachType(selection, [&](auto runs) {
      using Raw = typename decltype(runs)::Raw;
      convertRunsOfShortFrame<Raw>(runs.first, runs.last, frame, numbers,
                                   runs.convert);
    });
    return;
  }
  const char* whole = region.data();
  forEachType(selection, [&](auto runs) {
    using Raw = typename decltype(runs)::Raw;
    convertScalars<Raw>(runs.first, runs.arrays, whole, numbers, runs.convert);
    convertArrays<Raw>(runs.arrays, runs.last, whole, numbers, runs.convert);
  });
}

}  // namespace

void resolveSelection(Selection& selection, const FrameLayout* layout) {
  using Kind = SelectedVariable::Kind;
  selection.variables.assign(selection.names.size(), SelectedVariable());
  selection.runs.clear();
  selection.layoutId = layout != nullptr ? layout->layoutId : 0;
  size_t runsOfType[kVariableTypeCount] = {};
  size_t scalarsOfType[kVariableTypeCount] = {};
  int64_t target = 0;
  int64_t elements = 0;
  size_t missing = 0;
  for (size_t i = 0; i < selection.names.size(); ++i) {
    const SelectedName& name = selection.names[i];
    SelectedVariable& variable = selection.variables[i];
    size_t ordinal = 0;
    if (layout != nullptr && !name.tooLong &&
        findFrameVariable(*layout, std::string_view(name.bytes, name.length),
                          ordinal)) {
      const FrameVariable& record = layout->variables[ordinal];
      bool inFrame = record.kind == FrameVariable::Kind::Nulls ||
                     (record.kind == FrameVariable::Kind::Values &&
                      record.end <= layout->frameLength);
      if (inFrame && elements + record.count <= kMaxResultElementCount) {
        elements += record.count;
        variable.type = record.type;
        variable.count = record.count;
        variable.kind = record.kind == FrameVariable::Kind::Nulls
                            ? Kind::Nulls
                            : Kind::Values;
        variable.dataOffset = record.dataOffset;
        variable.end = record.end;
      }
    }
    if (variable.kind == Kind::Missing) ++missing;
    if (variable.kind == Kind::Values) {
      ++runsOfType[variable.type];
      if (variable.count == 1) ++scalarsOfType[variable.type];
    }
    variable.target = target;
    target += variable.count;
  }
  // The runs, grouped by type, scalars first, each in the order asked.
  size_t start = 0;
  for (size_t code = 0; code < kVariableTypeCount; ++code) {
    selection.runsOfType[code] = start;
    selection.arraysOfType[code] = start + scalarsOfType[code];
    start += runsOfType[code];
  }
  selection.runsOfType[kVariableTypeCount] = start;
  selection.runs.resize(start);
  selection.runsEnd = 0;
  size_t nextScalar[kVariableTypeCount];
  size_t nextArray[kVariableTypeCount];
  for (size_t code = 0; code < kVariableTypeCount; ++code) {
    nextScalar[code] = selection.runsOfType[code];
    nextArray[code] = selection.arraysOfType[code];
  }
  for (const SelectedVariable& variable : selection.variables) {
    if (variable.kind != Kind::Values) continue;
    size_t& next = variable.count == 1 ? nextScalar[variable.type]
                                       : nextArray[variable.type];
    selection.runs[next++] = {variable.dataOffset, variable.count,
                              variable.target};
    if (variable.end > selection.runsEnd) selection.runsEnd = variable.end;
  }
  // At most kMaxResultElementCount elements with values, and one place per
  // name for the rest.
  selection.numbers.assign(static_cast<size_t>(target), kNaN);
  selection.length = target;
  selection.missing = missing;
}

SelectionOutcome readSelection(Selection& selection, FrameLayout& layout,
                               const BlockView& view, size_t capacity,
                               FrameChoice& choice) {
  refreshLayout(layout, view, kRecordsVerifiedPerCall);
  if (selection.layoutId != layout.layoutId)
    resolveSelection(selection, &layout);
  if (capacity < static_cast<uint64_t>(selection.length))
    return SelectionOutcome::TooSmall;
  FrameCopyOutcome outcome = copyNewestFrame(
      view, layout, SIZE_MAX,
      [&](const unsigned char* live, int32_t length) {
        convertFrame(selection, BlockView{live, static_cast<size_t>(length)});
      },
      choice);
  return outcome == FrameCopyOutcome::Copied ? SelectionOutcome::Copied
                                             : SelectionOutcome::NoFrame;
}

}  // namespace irsdk
