/* The benchmark's floor, in plain C on Node-API alone: for each measured
 * operation, a function that makes the same JavaScript result as irsdk.node
 * with the same Node-API calls in the same order, from values loaded
 * beforehand into private memory. It has no block, no lock, no index, no
 * lookups and no wrapper library, so its time is what the runtime needs to
 * build the values at all. */
#include <node_api.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* load walks one JavaScript object of sample results and copies its numbers and text into the
   static floorData; the four get functions then build new JavaScript values from that copy on each
   call. load has to finish before a getter is called, because the getters read floorData as it
   stands. No napi_value is kept between calls, only C numbers, kinds and heap bytes, so nothing
   depends on how long a handle lives. The kinds tag each copied value, so a getter picks its
   create call from the tag alone. */
enum ValueKind { KIND_NULL, KIND_BOOLEAN, KIND_NUMBER, KIND_ARRAY };

/* KIND_NULL is the enum's zero, so an element fresh from calloc already reads as null with number
   0. Keep it first in the enum if kinds are added. */
typedef struct {
  enum ValueKind kind;
  double number; /* KIND_NUMBER: the value; KIND_BOOLEAN: 1 or 0 */
} Element;

/* One property of the snapshot's data object, in order. */
typedef struct {
  char* name;
  enum ValueKind kind; /* KIND_NUMBER, KIND_NULL or KIND_ARRAY */
  double number;
  Element* elements;
  /* Count of elements for KIND_ARRAY; for the other kinds it stays at calloc's 0 and elements
     stays NULL. */
  uint32_t length;
} SnapshotEntry;

/* UTF-8 text with its length in bytes, not characters: "é" has length 2. A value that was not a
   string gives NULL and 0. */
typedef struct {
  char* text;
  size_t length;
} Text;

typedef struct {
  Text name, description, unit, type;
  /* Kept as the double that Node-API reads and writes, so getAllVariables passes it on without a
     conversion. */
  double count;
} VariableEntry;

/* One environment per benchmark process, so one set of values. */
static struct {
  /* hasMessage records that the property exists, apart from its text, so an absent message and an
     empty one are rebuilt differently. */
  bool available, connected, hasMessage;
  Text message;
  SnapshotEntry* snapshot;
  uint32_t snapshotLength;
  VariableEntry* variables;
  uint32_t variableCount;
  Text sessionInfo;
} floorData;

/* --- Loading, untimed: the results irsdk.node gives, read back. --- */

static napi_value fail(napi_env env, const char* message) {
  /* This only marks the exception as pending and C code runs on, so a caller must return fail's
     NULL at once for the error to reach JavaScript. */
  napi_throw_type_error(env, NULL, message);
  return NULL;
}

/* A missing property comes back as undefined, not as an error. If the get itself fails, the result
   stays NULL, which typeOf reads as undefined. */
static napi_value property(napi_env env, napi_value object, const char* key) {
  napi_value value = NULL;
  napi_get_named_property(env, object, key, &value);
  return value;
}

/* Maps a NULL handle to undefined, so callers reject a failed get and a wrong type with the same
   comparison. */
static napi_valuetype typeOf(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (value != NULL) napi_typeof(env, value, &type);
  return type;
}

static Text textOf(napi_env env, napi_value value) {
  Text text = {NULL, 0};
  if (typeOf(env, value) != napi_string) return text;
  /* With no buffer the call only reports the byte length, without a terminator. For "abc" that is
     3, so 4 bytes are allocated and the second call writes the three letters and a NUL. */
  napi_get_value_string_utf8(env, value, NULL, 0, &text.length);
  text.text = malloc(text.length + 1);
  napi_get_value_string_utf8(env, value, text.text, text.length + 1,
                             &text.length);
  return text;
}

/* A value that is not a number makes the call fail without writing, so the result is then 0;
   nothing is coerced. */
static double numberOf(napi_env env, napi_value value) {
  double number = 0;
  napi_get_value_double(env, value, &number);
  return number;
}

static bool isArray(napi_env env, napi_value value) {
  bool result = false;
  napi_is_array(env, value, &result);
  return result;
}

static uint32_t lengthOf(napi_env env, napi_value array) {
  uint32_t length = 0;
  napi_get_array_length(env, array, &length);
  return length;
}

/* Returns false for strings, nested arrays and other objects, which the floor has no kind for. For
   null, number is left at the zero from calloc. */
static bool loadElement(napi_env env, napi_value value, Element* element) {
  bool flag = false;
  switch (typeOf(env, value)) {
    case napi_null:
      element->kind = KIND_NULL;
      return true;
    case napi_boolean:
      napi_get_value_bool(env, value, &flag);
      element->kind = KIND_BOOLEAN;
      element->number = flag ? 1 : 0;
      return true;
    case napi_number:
      element->kind = KIND_NUMBER;
      element->number = numberOf(env, value);
      return true;
    default:
      return false;
  }
}

/* Keeps the properties in the order in which the runtime lists them, so that getSnapshot adds them
   in that same order. It returns false at the first value it cannot represent. */
static bool loadSnapshot(napi_env env, napi_value data) {
  napi_value names;
  if (napi_get_property_names(env, data, &names) != napi_ok) return false;
  floorData.snapshotLength = lengthOf(env, names);
  /* The spare entry keeps the request above zero bytes for an empty object, where calloc may
     otherwise return NULL. The entry is not counted in snapshotLength. */
  floorData.snapshot =
      calloc(floorData.snapshotLength + 1, sizeof(SnapshotEntry));
  for (uint32_t i = 0; i < floorData.snapshotLength; ++i) {
    SnapshotEntry* entry = &floorData.snapshot[i];
    napi_value key, value;
    napi_get_element(env, names, i, &key);
    /* Only the pointer is kept, because napi_set_named_property takes a NUL-terminated key; this
       relies on the terminator that textOf has written. */
    entry->name = textOf(env, key).text;
    napi_get_property(env, data, key, &value);
    /* A boolean is accepted only inside an array. At this level it matches none of the branches
       and fails the load. */
    if (typeOf(env, value) == napi_number) {
      entry->kind = KIND_NUMBER;
      entry->number = numberOf(env, value);
    } else if (typeOf(env, value) == napi_null) {
      entry->kind = KIND_NULL;
    } else if (isArray(env, value)) {
      entry->kind = KIND_ARRAY;
      entry->length = lengthOf(env, value);
      /* Zeroed memory matters here, since loadElement does not write number for a null. */
      entry->elements = calloc(entry->length + 1, sizeof(Element));
      for (uint32_t e = 0; e < entry->length; ++e) {
        napi_value element;
        napi_get_element(env, value, e, &element);
        if (!loadElement(env, element, &entry->elements[e])) return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

/* load({ status, snapshotData, variables, sessionInfo }): the results to
 * rebuild, as irsdk.node gives them (the snapshot without its timestamp, the
 * session text as a Buffer of its bytes). Loaded once per process. */
static napi_value load(napi_env env, napi_callback_info info) {
  /* argc goes in as the room in source and comes back as the number of arguments the caller
     passed, which is what the check below tests. */
  size_t argc = 1;
  napi_value source = NULL;
  napi_get_cb_info(env, info, &argc, &source, NULL, NULL);
  if (argc < 1 || typeOf(env, source) != napi_object)
    return fail(env, "load: expected an object");

  napi_value status = property(env, source, "status");
  if (typeOf(env, status) != napi_object)
    return fail(env, "load: status must be an object");
  /* Writes the flag only for a real boolean; another type is not coerced and leaves the field as
     it was. */
  napi_get_value_bool(env, property(env, status, "available"),
                      &floorData.available);
  napi_get_value_bool(env, property(env, status, "connected"),
                      &floorData.connected);
  napi_has_named_property(env, status, "message", &floorData.hasMessage);
  floorData.message = textOf(env, property(env, status, "message"));

  napi_value snapshot = property(env, source, "snapshotData");
  /* typeOf tells null from object, so a null snapshot is refused here before loadSnapshot asks for
     its property names. */
  if (typeOf(env, snapshot) != napi_object || !loadSnapshot(env, snapshot))
    return fail(env, "load: snapshotData must hold numbers, nulls and arrays");

  napi_value variables = property(env, source, "variables");
  if (!isArray(env, variables))
    return fail(env, "load: variables must be an array");
  floorData.variableCount = lengthOf(env, variables);
  floorData.variables =
      calloc(floorData.variableCount + 1, sizeof(VariableEntry));
  for (uint32_t i = 0; i < floorData.variableCount; ++i) {
    napi_value item;
    napi_get_element(env, variables, i, &item);
    if (typeOf(env, item) != napi_object)
      return fail(env, "load: a variable must be an object");
    VariableEntry* entry = &floorData.variables[i];
    entry->name = textOf(env, property(env, item, "name"));
    entry->description = textOf(env, property(env, item, "description"));
    entry->unit = textOf(env, property(env, item, "unit"));
    entry->type = textOf(env, property(env, item, "type"));
    entry->count = numberOf(env, property(env, item, "count"));
  }

  napi_value session = property(env, source, "sessionInfo");
  bool isBuffer = false;
  void* bytes = NULL;
  size_t length = 0;
  napi_is_buffer(env, session, &isBuffer);
  if (!isBuffer) return fail(env, "load: sessionInfo must be a Buffer");
  napi_get_buffer_info(env, session, &bytes, &length);
  /* The extra byte keeps the size above zero for an empty Buffer. No terminator is written, so
     this text may be used only together with its length. */
  floorData.sessionInfo.text = malloc(length + 1);
  memcpy(floorData.sessionInfo.text, bytes, length);
  floorData.sessionInfo.length = length;

  napi_value undefined;
  napi_get_undefined(env, &undefined);
  return undefined;
}

/* --- The measured functions: the module's Node-API calls one for one. --- */

/* node-addon-api's callback wrapper asks for the call's information with
 * room for six arguments before every operation; so does the floor. */
static void callInfo(napi_env env, napi_callback_info info) {
  /* Six is the room offered, not the number expected: the runtime fills the unused slots with
     undefined, so a call without arguments still writes six handles. The results are dropped, as
     only the cost of the call is wanted. */
  size_t argc = 6;
  napi_value argv[6];
  napi_value self;
  void* data;
  napi_get_cb_info(env, info, &argc, argv, &self, &data);
}

static napi_value getStatus(napi_env env, napi_callback_info info) {
  callInfo(env, info);
  napi_value result, value;
  napi_create_object(env, &result);
  /* value is reused for each property; this works because the object holds the earlier value once
     it has been set. */
  napi_get_boolean(env, floorData.available, &value);
  napi_set_named_property(env, result, "available", value);
  napi_get_boolean(env, floorData.connected, &value);
  napi_set_named_property(env, result, "connected", value);
  /* Without a message the property is left out altogether, not set to undefined. */
  if (floorData.hasMessage) {
    napi_create_string_utf8(env, floorData.message.text,
                            floorData.message.length, &value);
    napi_set_named_property(env, result, "message", value);
  }
  return result;
}

/* The default case stands for KIND_NULL; loadElement never stores KIND_ARRAY in an element, so
   arrays do not nest. */
static napi_value elementValue(napi_env env, const Element* element) {
  napi_value value;
  switch (element->kind) {
    case KIND_NUMBER:
      napi_create_double(env, element->number, &value);
      break;
    case KIND_BOOLEAN:
      napi_get_boolean(env, element->number != 0, &value);
      break;
    default:
      napi_get_null(env, &value);
      break;
  }
  return value;
}

static napi_value getSnapshot(napi_env env, napi_callback_info info) {
  callInfo(env, info);
  napi_value result, data, value;
  napi_create_object(env, &result);
  /* time gives whole seconds, so the timestamp is in milliseconds but moves in steps of 1000:
     1700000000 becomes 1700000000000. It is the one value here that does not come from floorData. */
  double seconds = (double)(int64_t)time(NULL);
  napi_create_double(env, seconds * 1000, &value);
  napi_set_named_property(env, result, "timestamp", value);
  napi_create_object(env, &data);
  for (uint32_t i = 0; i < floorData.snapshotLength; ++i) {
    const SnapshotEntry* entry = &floorData.snapshot[i];
    switch (entry->kind) {
      case KIND_NUMBER:
        napi_create_double(env, entry->number, &value);
        napi_set_named_property(env, data, entry->name, value);
        break;
      case KIND_ARRAY: {
        napi_valuetype type;
        napi_create_array_with_length(env, entry->length, &value);
        for (uint32_t e = 0; e < entry->length; ++e)
          napi_set_element(env, value, e,
                           elementValue(env, &entry->elements[e]));
        /* An array's type is napi_object, so the test below always passes. The call counts as part
           of the measured sequence, as the IsNull check in floor.cc does, and dropping it would
           lower the floor. */
        napi_typeof(env, value, &type);
        if (type != napi_null)
          napi_set_named_property(env, data, entry->name, value);
        break;
      }
      /* Stands for KIND_NULL, the only other kind that loadSnapshot gives an entry. */
      default:
        napi_get_null(env, &value);
        napi_set_named_property(env, data, entry->name, value);
        break;
    }
  }
  napi_set_named_property(env, result, "data", data);
  return result;
}

static void setText(napi_env env, napi_value object, const char* key,
                    const Text* text) {
  napi_value value;
  napi_create_string_utf8(env, text->text, text->length, &value);
  napi_set_named_property(env, object, key, value);
}

static napi_value getAllVariables(napi_env env, napi_callback_info info) {
  callInfo(env, info);
  napi_value result;
  /* Created without a length, so the array grows with each napi_set_element, unlike the snapshot's
     arrays, which are created at their full length. */
  napi_create_array(env, &result);
  for (uint32_t i = 0; i < floorData.variableCount; ++i) {
    const VariableEntry* variable = &floorData.variables[i];
    napi_value entry, count;
    napi_create_object(env, &entry);
    /* The order name, description, unit, count, type is the order of the created object's
       properties and of the calls measured; keep it when editing. */
    setText(env, entry, "name", &variable->name);
    setText(env, entry, "description", &variable->description);
    setText(env, entry, "unit", &variable->unit);
    napi_create_double(env, variable->count, &count);
    napi_set_named_property(env, entry, "count", count);
    setText(env, entry, "type", &variable->type);
    napi_set_element(env, result, i, entry);
  }
  return result;
}

/* The runtime decodes the whole UTF-8 text into a new string on each call, so the time grows with
   the length of the loaded text. */
static napi_value getSessionInfo(napi_env env, napi_callback_info info) {
  callInfo(env, info);
  napi_value result;
  napi_create_string_utf8(env, floorData.sessionInfo.text,
                          floorData.sessionInfo.length, &result);
  return result;
}

NAPI_MODULE_INIT() {
  static const struct {
    const char* name;
    napi_callback callback;
  } functions[] = {{"load", load},
                   {"getStatus", getStatus},
                   {"getSnapshot", getSnapshot},
                   {"getAllVariables", getAllVariables},
                   {"getSessionInfo", getSessionInfo}};
  /* The row count comes from the table's size, so a new operation needs only a new row. */
  for (size_t i = 0; i < sizeof functions / sizeof functions[0]; ++i) {
    napi_value function;
    napi_create_function(env, NULL, NAPI_AUTO_LENGTH, functions[i].callback,
                         NULL, &function);
    napi_set_named_property(env, exports, functions[i].name, function);
  }
  return exports;
}
