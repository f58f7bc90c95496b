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
  ElementRun* first;
  ElementRun* arrays;
  ElementRun* last;
  Convert convert;
};

template <class Raw, class Convert>
TypeRuns<Raw, Convert> runsOf(Selection& selection, VariableType type,
                              Convert convert) {
  size_t code = static_cast<size_t>(type);
  ElementRun* runs = selection.runs.data();
  return {runs + selection.runsOfType[code],
          runs + selection.arraysOfType[code],
          runs + selection.runsOfType[code + 1], convert};
}

// Calls visit(runs) for each type's runs, with its raw type and conversion.
template <class Visit>
void forEachType(Selection& selection, Visit visit) {
  visit(runsOf<signed char>(selection, VariableType::Char, PlainValue()));
  visit(runsOf<unsigned char>(selection, VariableType::Bool, BoolValue()));
  visit(runsOf<int32_t>(selection, VariableType::Int, PlainValue()));
  visit(runsOf<uint32_t>(selection, VariableType::BitField, PlainValue()));
  visit(runsOf<float>(selection, VariableType::Float, PlainValue()));
  visit(runsOf<double>(selection, VariableType::Double, PlainValue()));
}

template <class Raw>
int64_t bytesOf(const ElementRun& run) {
  return static_cast<int64_t>(sizeof(Raw)) * run.count;
}

// `count` elements from `from` into `out`.
template <class Raw, class Convert>
void convertElements(const unsigned char* from, int32_t count, double* out,
                     Convert convert) {
  for (int32_t i = 0; i < count; ++i, from += sizeof(Raw)) {
    Raw raw;
    std::memcpy(&raw, from, sizeof raw);
    out[i] = convert(raw);
  }
}

// Inside the copy of one frame: the scalars converted, the arrays' bytes
// copied. When the frame holds every run, one region from its start to the
// end of the last run is taken through the accessor and every element lies
// inside it: that is the usual frame, and a scalar then costs a load, a
// conversion and a store. A frame that ends before some runs do (its
// buffer cut short by the end of the block) is taken run by run, and a
// scalar past its end reads NaN.
void copyFrame(Selection& selection, const BlockView& frame) {
  double* numbers = selection.numbers.data();
  unsigned char* copy = selection.copy.data();
  std::string_view region;
  if (byteRegion(frame, 0, selection.runsEnd, region)) {
    const auto* whole = reinterpret_cast<const unsigned char*>(region.data());
    forEachType(selection, [&](auto runs) {
      using Raw = typename decltype(runs)::Raw;
      for (const ElementRun* run = runs.first; run != runs.arrays; ++run) {
        Raw raw;
        std::memcpy(&raw, whole + run->source, sizeof raw);
        numbers[run->target] = runs.convert(raw);
      }
      for (const ElementRun* run = runs.arrays; run != runs.last; ++run) {
        size_t bytes = static_cast<size_t>(bytesOf<Raw>(*run));
        std::memcpy(copy, whole + run->source, bytes);
        copy += bytes;
      }
    });
    return;
  }
  forEachType(selection, [&](auto runs) {
    using Raw = typename decltype(runs)::Raw;
    for (const ElementRun* run = runs.first; run != runs.last; ++run) {
      std::string_view bytes;
      bool inside = byteRegion(frame, run->source, bytesOf<Raw>(*run), bytes);
      const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
      if (run >= runs.arrays) {
        if (inside) std::memcpy(copy, from, bytes.size());
        copy += bytesOf<Raw>(*run);
      } else if (inside) {
        convertElements<Raw>(from, 1, numbers + run->target, runs.convert);
      } else {
        numbers[run->target] = kNaN;
      }
    }
  });
}

// Once the copy of a frame of `length` bytes proved whole: the arrays'
// numbers from their bytes, NaN for an array past the frame's end.
void convertArrays(Selection& selection, int32_t length) {
  double* numbers = selection.numbers.data();
  const unsigned char* copy = selection.copy.data();
  forEachType(selection, [&](auto runs) {
    using Raw = typename decltype(runs)::Raw;
    for (const ElementRun* run = runs.arrays; run != runs.last; ++run) {
      if (run->source + bytesOf<Raw>(*run) > length)
        fillNaN(numbers + run->target, run->count);
      else
        convertElements<Raw>(copy, run->count, numbers + run->target,
                             runs.convert);
      copy += bytesOf<Raw>(*run);
    }
  });
}

}  // namespace

void resolveSelection(Selection& selection, const FrameLayout* layout) {
  using Kind = SelectedVariable::Kind;
  selection.variables.assign(selection.names.size(), SelectedVariable());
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
  size_t next[2][kVariableTypeCount];  // the next scalar's and array's place
  size_t start = 0;
  for (size_t code = 0; code < kVariableTypeCount; ++code) {
    selection.runsOfType[code] = start;
    selection.arraysOfType[code] = start + scalarsOfType[code];
    next[0][code] = start;
    next[1][code] = start + scalarsOfType[code];
    start += runsOfType[code];
  }
  selection.runsOfType[kVariableTypeCount] = start;
  selection.runs.resize(start);
  selection.runsEnd = 0;
  int64_t copyBytes = 0;
  for (const SelectedVariable& variable : selection.variables) {
    if (variable.kind != Kind::Values) continue;
    bool array = variable.count > 1;
    selection.runs[next[array][variable.type]++] = {
        variable.dataOffset, variable.count, variable.target};
    int64_t end = endOf(variable);
    if (array) copyBytes += end - variable.dataOffset;
    if (end > selection.runsEnd) selection.runsEnd = end;
  }
  // At most kMaxResultElementCount elements with values, and one place per
  // name for the rest; their bytes at most 8 each.
  selection.copy.resize(static_cast<size_t>(copyBytes));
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
        copyFrame(selection, BlockView{live, static_cast<size_t>(length)});
      },
      choice);
  if (outcome != FrameCopyOutcome::Copied) return SelectionOutcome::NoFrame;
  if (!selection.copy.empty()) convertArrays(selection, choice.length);
  return SelectionOutcome::Copied;
}

}  // namespace irsdk
