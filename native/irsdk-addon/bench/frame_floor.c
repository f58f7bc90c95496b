/* The floor of the whole-frame benchmarks, in plain C against Node-API so
 * that it shares no cost of a wrapper with the module:
 *   getTelemetry(names?)  the same Node-API calls, in the same order, as
 *                         irsdk.node's getTelemetry, building the values
 *                         loaded beforehand from private memory;
 *   copyFrame(target)     a plain memcpy of the loaded frame's bytes into
 *                         the target Uint8Array, and nothing else;
 *   readSelection(target) the calls of a selection's read: the call
 *                         information, the target's Float64Array, the
 *                         loaded numbers copied into it and the tick
 *                         returned as a number.
 * load(values, tick, selected), loadFrame(bytes) and
 * loadSelection(numbers, tick) fill the private memory; they are not
 * timed. */
#include <node_api.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum Kind { KIND_NUMBER, KIND_BOOLEAN, KIND_NULL, KIND_ARRAY };

typedef struct {
  enum Kind kind;
  double number;
} Element;

typedef struct {
  char name[40];
  enum Kind kind;
  double number;
  Element* elements;
  uint32_t length;
} Entry;

typedef struct {
  Entry* entries;
  uint32_t count;
} EntryList;

static EntryList allValues;
static EntryList selectedValues;
static double frameTick;
static void* frameBytes; /* loadFrame's bytes */
static size_t frameLength;
static void* selectionNumbers; /* loadSelection's doubles */
static size_t selectionLength;
static double selectionTick;

#define CALL(env, call)                                     \
  do {                                                      \
    if ((call) != napi_ok) {                                \
      napi_throw_error((env), NULL, "frame floor: " #call); \
      return NULL;                                          \
    }                                                       \
  } while (0)

static int loadElement(napi_env env, napi_value value, Element* out) {
  napi_valuetype type;
  bool flag;
  if (napi_typeof(env, value, &type) != napi_ok) return 0;
  switch (type) {
    case napi_number:
      out->kind = KIND_NUMBER;
      return napi_get_value_double(env, value, &out->number) == napi_ok;
    case napi_boolean:
      out->kind = KIND_BOOLEAN;
      if (napi_get_value_bool(env, value, &flag) != napi_ok) return 0;
      out->number = flag ? 1 : 0;
      return 1;
    case napi_null:
      out->kind = KIND_NULL;
      return 1;
    default:
      return 0;
  }
}

static void freeList(EntryList* list) {
  for (uint32_t i = 0; i < list->count; ++i) free(list->entries[i].elements);
  free(list->entries);
  list->entries = NULL;
  list->count = 0;
}

/* Copies an object of values as getTelemetry gives them. */
static int loadList(napi_env env, napi_value object, EntryList* list) {
  napi_value names;
  uint32_t count;
  freeList(list);
  if (napi_get_property_names(env, object, &names) != napi_ok ||
      napi_get_array_length(env, names, &count) != napi_ok)
    return 0;
  list->entries = calloc(count ? count : 1, sizeof(Entry));
  list->count = count;
  for (uint32_t i = 0; i < count; ++i) {
    Entry* entry = &list->entries[i];
    napi_value name, value;
    size_t length;
    bool isArray;
    if (napi_get_element(env, names, i, &name) != napi_ok ||
        napi_get_value_string_utf8(env, name, entry->name, sizeof entry->name,
                                   &length) != napi_ok ||
        napi_get_property(env, object, name, &value) != napi_ok ||
        napi_is_array(env, value, &isArray) != napi_ok)
      return 0;
    if (!isArray) {
      Element element;
      if (!loadElement(env, value, &element)) return 0;
      entry->kind = element.kind;
      entry->number = element.number;
      continue;
    }
    entry->kind = KIND_ARRAY;
    if (napi_get_array_length(env, value, &entry->length) != napi_ok) return 0;
    entry->elements =
        calloc(entry->length ? entry->length : 1, sizeof(Element));
    for (uint32_t e = 0; e < entry->length; ++e) {
      napi_value item;
      if (napi_get_element(env, value, e, &item) != napi_ok ||
          !loadElement(env, item, &entry->elements[e]))
        return 0;
    }
  }
  return 1;
}

static napi_value load(napi_env env, napi_callback_info info) {
  size_t argc = 3;
  napi_value argv[3];
  CALL(env, napi_get_cb_info(env, info, &argc, argv, NULL, NULL));
  if (argc < 3) {
    napi_throw_type_error(env, NULL, "load(values, tick, selectedValues)");
    return NULL;
  }
  CALL(env, napi_get_value_double(env, argv[1], &frameTick));
  if (!loadList(env, argv[0], &allValues) ||
      !loadList(env, argv[2], &selectedValues))
    napi_throw_type_error(
        env, NULL, "load: values of numbers, booleans, nulls and arrays");
  return NULL;
}

/* The elements of the typed array `array`, `width` bytes each, copied into
 * fresh private memory at *copy (what was there is freed); their count in
 * *length. */
static napi_status loadElements(napi_env env, napi_value array, size_t width,
                                void** copy, size_t* length) {
  void* data;
  napi_typedarray_type type;
  napi_status status =
      napi_get_typedarray_info(env, array, &type, length, &data, NULL, NULL);
  if (status != napi_ok) return status;
  free(*copy);
  *copy = malloc((*length ? *length : 1) * width);
  memcpy(*copy, data, *length * width);
  return napi_ok;
}

static napi_value loadFrame(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1];
  CALL(env, napi_get_cb_info(env, info, &argc, argv, NULL, NULL));
  CALL(env, loadElements(env, argv[0], 1, &frameBytes, &frameLength));
  return NULL;
}

static napi_value loadSelection(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  CALL(env, napi_get_cb_info(env, info, &argc, argv, NULL, NULL));
  CALL(env, loadElements(env, argv[0], sizeof(double), &selectionNumbers,
                         &selectionLength));
  CALL(env, napi_get_value_double(env, argv[1], &selectionTick));
  return NULL;
}

static napi_value elementValue(napi_env env, enum Kind kind, double number) {
  napi_value value = NULL;
  switch (kind) {
    case KIND_NUMBER:
      napi_create_double(env, number, &value);
      break;
    case KIND_BOOLEAN:
      napi_get_boolean(env, number != 0, &value);
      break;
    default:
      napi_get_null(env, &value);
      break;
  }
  return value;
}

/* The calls of irsdk.node's getTelemetry: the names read one by one (but
 * not looked up: the selection was loaded), the values object, the values
 * defined as own properties 64 at a time, then the result with its tick. */
#define BATCH 64
static napi_value getTelemetry(napi_env env, napi_callback_info info) {
  size_t argc = 6; /* as node-addon-api's CallbackInfo asks */
  napi_value argv[6];
  const EntryList* list = &allValues;
  CALL(env, napi_get_cb_info(env, info, &argc, argv, NULL, NULL));
  if (argc > 0) {
    napi_valuetype type;
    CALL(env, napi_typeof(env, argv[0], &type));
    if (type != napi_undefined) {
      bool isArray;
      uint32_t length;
      CALL(env, napi_is_array(env, argv[0], &isArray));
      CALL(env, napi_get_array_length(env, argv[0], &length));
      for (uint32_t i = 0; i < length; ++i) {
        napi_value name;
        char bytes[40];
        size_t copied;
        CALL(env, napi_get_element(env, argv[0], i, &name));
        CALL(env, napi_typeof(env, name, &type));
        CALL(env, napi_get_value_string_utf8(env, name, bytes, sizeof bytes,
                                             &copied));
      }
      list = &selectedValues;
    }
  }
  napi_value values, result, tick;
  napi_property_descriptor batch[BATCH];
  size_t batched = 0;
  CALL(env, napi_create_object(env, &values));
  for (uint32_t i = 0; i < list->count; ++i) {
    const Entry* entry = &list->entries[i];
    napi_value value;
    if (entry->kind != KIND_ARRAY) {
      value = elementValue(env, entry->kind, entry->number);
    } else {
      CALL(env, napi_create_array_with_length(env, entry->length, &value));
      for (uint32_t e = 0; e < entry->length; ++e)
        CALL(env, napi_set_element(env, value, e,
                                   elementValue(env, entry->elements[e].kind,
                                                entry->elements[e].number)));
    }
    batch[batched++] = (napi_property_descriptor){
        entry->name, NULL, NULL, NULL, NULL, value, napi_default_jsproperty,
        NULL};
    if (batched == BATCH || i + 1 == list->count) {
      CALL(env, napi_define_properties(env, values, batched, batch));
      batched = 0;
    }
  }
  CALL(env, napi_create_double(env, frameTick, &tick));
  CALL(env, napi_create_object(env, &result));
  CALL(env, napi_set_named_property(env, result, "tick", tick));
  CALL(env, napi_set_named_property(env, result, "values", values));
  return result;
}

/* A plain copy of the frame's bytes into the caller's Uint8Array. */
static napi_value copyFrame(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1];
  void* data;
  size_t length;
  napi_typedarray_type type;
  CALL(env, napi_get_cb_info(env, info, &argc, argv, NULL, NULL));
  CALL(env, napi_get_typedarray_info(env, argv[0], &type, &length, &data, NULL,
                                     NULL));
  if (length >= frameLength) memcpy(data, frameBytes, frameLength);
  return NULL;
}

/* A selection's read: the numbers loaded beforehand into the caller's
 * Float64Array (a RangeError when it is too small, as the module throws),
 * and the tick as the result. */
static napi_value readSelection(napi_env env, napi_callback_info info) {
  size_t argc = 1; /* as the module's read asks */
  napi_value argv[1];
  void* data;
  size_t length;
  napi_typedarray_type type;
  napi_value tick;
  CALL(env, napi_get_cb_info(env, info, &argc, argv, NULL, NULL));
  if (argc < 1 ||
      napi_get_typedarray_info(env, argv[0], &type, &length, &data, NULL,
                               NULL) != napi_ok ||
      type != napi_float64_array) {
    napi_throw_type_error(env, NULL, "read: the target must be a Float64Array");
    return NULL;
  }
  if (length < selectionLength) {
    napi_throw_range_error(env, NULL, "read: the target is too small");
    return NULL;
  }
  memcpy(data, selectionNumbers, selectionLength * sizeof(double));
  CALL(env, napi_create_double(env, selectionTick, &tick));
  return tick;
}

NAPI_MODULE_INIT() {
  const napi_property_descriptor functions[] = {
      {"load", NULL, load, NULL, NULL, NULL, napi_default, NULL},
      {"loadFrame", NULL, loadFrame, NULL, NULL, NULL, napi_default, NULL},
      {"getTelemetry", NULL, getTelemetry, NULL, NULL, NULL, napi_default,
       NULL},
      {"copyFrame", NULL, copyFrame, NULL, NULL, NULL, napi_default, NULL},
      {"loadSelection", NULL, loadSelection, NULL, NULL, NULL, napi_default,
       NULL},
      {"readSelection", NULL, readSelection, NULL, NULL, NULL, napi_default,
       NULL},
  };
  napi_define_properties(env, exports, sizeof functions / sizeof functions[0],
                         functions);
  return exports;
}
