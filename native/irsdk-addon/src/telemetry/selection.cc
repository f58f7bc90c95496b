#include "selection.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace irsdk {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The elements of one variable from the copy, by their raw type. The copy
// holds them all (resolveSelection sized it), so a load never fails; it is
// the accessor all the same, as for every read of bytes.
template <class Raw>
void convertElements(const BlockView& copy, const SelectedVariable& variable,
                     double* out) {
  Raw raw{};
  for (int32_t i = 0; i < variable.count; ++i) {
    load(copy, variable.copy + static_cast<int64_t>(sizeof raw) * i, raw);
    out[i] = static_cast<double>(raw);
  }
}

void convertBools(const BlockView& copy, const SelectedVariable& variable,
                  double* out) {
  unsigned char raw = 0;
  for (int32_t i = 0; i < variable.count; ++i) {
    load(copy, variable.copy + i, raw);
    out[i] = raw != 0 ? 1.0 : 0.0;
  }
}

void fillNaN(double* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = kNaN;
}

}  // namespace

void resolveSelection(Selection& selection, const FrameLayout* layout) {
  using Kind = SelectedVariable::Kind;
  selection.variables.assign(selection.names.size(), SelectedVariable());
  selection.layoutId = layout != nullptr ? layout->layoutId : 0;
  int64_t target = 0;
  int64_t copyBytes = 0;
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
        if (record.kind == FrameVariable::Kind::Nulls) {
          variable.kind = Kind::Nulls;
        } else {
          variable.kind = Kind::Values;
          variable.dataOffset = record.dataOffset;
          variable.end = record.end;
          variable.bytes = static_cast<int32_t>(record.end - record.dataOffset);
          variable.copy = copyBytes;
          copyBytes += variable.bytes;
        }
      }
    }
    if (variable.kind == Kind::Missing) ++missing;
    variable.target = target;
    target += variable.count;
  }
  // At most 8 bytes for each of kMaxResultElementCount elements.
  selection.copy.resize(static_cast<size_t>(copyBytes));
  selection.length = target;
  selection.missing = missing;
}

SelectionOutcome copySelection(Selection& selection, FrameLayout& layout,
                               const BlockView& view, size_t capacity,
                               FrameChoice& choice) {
  refreshLayout(layout, view, kRecordsVerifiedPerCall);
  if (selection.layoutId != layout.layoutId)
    resolveSelection(selection, &layout);
  if (capacity < static_cast<uint64_t>(selection.length))
    return SelectionOutcome::TooSmall;
  unsigned char* copy = selection.copy.data();
  FrameCopyOutcome outcome = copyNewestFrame(
      view, layout, SIZE_MAX,
      [&](const unsigned char* live, int32_t length) {
        for (const SelectedVariable& variable : selection.variables)
          if (variable.kind == SelectedVariable::Kind::Values &&
              variable.end <= length)
            copyElements(copy + variable.copy, live + variable.dataOffset,
                         static_cast<size_t>(variable.bytes));
      },
      choice);
  return outcome == FrameCopyOutcome::Copied ? SelectionOutcome::Copied
                                             : SelectionOutcome::NoFrame;
}

void convertSelection(const Selection& selection, int32_t frameLength,
                      double* target) {
  const BlockView copy{selection.copy.data(), selection.copy.size()};
  for (const SelectedVariable& variable : selection.variables) {
    double* out = target + variable.target;
    if (variable.kind != SelectedVariable::Kind::Values ||
        variable.end > frameLength) {
      fillNaN(out, variable.count);
      continue;
    }
    switch (static_cast<VariableType>(variable.type)) {
      case VariableType::Char:
        convertElements<signed char>(copy, variable, out);
        break;
      case VariableType::Bool:
        convertBools(copy, variable, out);
        break;
      case VariableType::Int:
        convertElements<int32_t>(copy, variable, out);
        break;
      case VariableType::BitField:
        convertElements<uint32_t>(copy, variable, out);
        break;
      case VariableType::Float:
        convertElements<float>(copy, variable, out);
        break;
      case VariableType::Double:
        convertElements<double>(copy, variable, out);
        break;
      default:  // a Values variable has a known type
        fillNaN(out, variable.count);
        break;
    }
  }
}

}  // namespace irsdk
