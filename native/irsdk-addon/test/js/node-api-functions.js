'use strict';
// The Node-API functions irsdk.node is built to call, and no others: what
// the module needs to make its values, set properties (and define those
// keyed by variable names, in handle scopes of their own), make functions
// with finalizers, read the arguments of getTelemetry, readFrame and broadcast,
// make readFrame's result in a small function of its own (with the
// Float64Array that hands it the tick and the layout id), turn a
// failing call into a JavaScript exception, and, for the data waker, call
// JavaScript from its thread through a thread-safe function and stop that
// thread when its environment is torn down.
module.exports = [
  'napi_create_object', 'napi_create_array', 'napi_create_array_with_length',
  'napi_create_double', 'napi_get_boolean', 'napi_get_null', 'napi_create_string_utf8',
  'napi_get_value_string_utf8', 'napi_get_value_double', 'napi_typeof',
  'napi_set_named_property', 'napi_set_element', 'napi_get_property', 'napi_has_property',
  'napi_define_properties',
  'napi_create_function', 'napi_add_finalizer', 'napi_get_cb_info',
  'napi_get_last_error_info', 'napi_is_exception_pending', 'napi_get_and_clear_last_exception',
  'napi_create_error', 'napi_create_type_error', 'napi_throw', 'napi_fatal_error',
  'napi_create_reference', 'napi_delete_reference', 'napi_get_reference_value',
  'napi_open_handle_scope', 'napi_close_handle_scope',
  'napi_is_array', 'napi_get_array_length', 'napi_get_element', 'napi_get_undefined',
  'napi_get_typedarray_info', 'napi_create_range_error', 'napi_run_script', 'napi_call_function',
  'napi_create_arraybuffer', 'napi_create_typedarray',
  'napi_create_threadsafe_function', 'napi_call_threadsafe_function', 'napi_release_threadsafe_function',
  'napi_add_env_cleanup_hook', 'napi_remove_env_cleanup_hook',
];
