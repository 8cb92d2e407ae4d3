// Stands in for the functions of the JavaScript host runtime that the client
// library imports for its own JavaScript binding. The app drives the library
// through its C interface alone, which never calls these; each one answers
// "generic failure" should anything reach it. Opened with RTLD_GLOBAL before
// the client library, so that the library's imports resolve to these.

extern "C" {
// The dynamic linker matches by name alone and C linkage leaves the name plain, so the empty
// parameter list does not stand in the way; what a caller passes is ignored. The visibility
// attribute keeps the symbol exported when the build hides symbols by default.
__attribute__((visibility("default"))) int napi_add_env_cleanup_hook() { return 9; }
__attribute__((visibility("default"))) int napi_call_function() { return 9; }
__attribute__((visibility("default"))) int napi_call_threadsafe_function() { return 9; }
__attribute__((visibility("default"))) int napi_coerce_to_string() { return 9; }
// Node-API hands back what it creates through a pointer argument. The create and get functions
// here leave that result unwritten, so a caller has to check the status before it reads the
// result.
__attribute__((visibility("default"))) int napi_create_arraybuffer() { return 9; }
__attribute__((visibility("default"))) int napi_create_bigint_words() { return 9; }
__attribute__((visibility("default"))) int napi_create_error() { return 9; }
// The memory stays with the caller: no buffer takes it over, and the finalizer passed along is not
// run.
__attribute__((visibility("default"))) int napi_create_external_arraybuffer() { return 9; }
__attribute__((visibility("default"))) int napi_create_function() { return 9; }
__attribute__((visibility("default"))) int napi_create_object() { return 9; }
__attribute__((visibility("default"))) int napi_create_promise() { return 9; }
__attribute__((visibility("default"))) int napi_create_reference() { return 9; }
__attribute__((visibility("default"))) int napi_create_string_utf8() { return 9; }
// No function object is made, so the matching call, unref and release functions have nothing to
// keep track of. None of them holds state, so the calling thread makes no difference.
__attribute__((visibility("default"))) int napi_create_threadsafe_function() { return 9; }
__attribute__((visibility("default"))) int napi_create_typedarray() { return 9; }
__attribute__((visibility("default"))) int napi_define_class() { return 9; }
__attribute__((visibility("default"))) int napi_delete_reference() { return 9; }
__attribute__((visibility("default"))) int napi_fatal_exception() { return 9; }
__attribute__((visibility("default"))) int napi_get_and_clear_last_exception() { return 9; }
__attribute__((visibility("default"))) int napi_get_cb_info() { return 9; }
__attribute__((visibility("default"))) int napi_get_global() { return 9; }
__attribute__((visibility("default"))) int napi_get_named_property() { return 9; }
__attribute__((visibility("default"))) int napi_get_prototype() { return 9; }
__attribute__((visibility("default"))) int napi_get_reference_value() { return 9; }
__attribute__((visibility("default"))) int napi_get_typedarray_info() { return 9; }
__attribute__((visibility("default"))) int napi_get_undefined() { return 9; }
__attribute__((visibility("default"))) int napi_get_value_bigint_words() { return 9; }
__attribute__((visibility("default"))) int napi_get_value_bool() { return 9; }
__attribute__((visibility("default"))) int napi_get_value_string_utf8() { return 9; }
__attribute__((visibility("default"))) int napi_get_value_uint32() { return 9; }
__attribute__((visibility("default"))) int napi_is_error() { return 9; }
// The 9 is a status, not a yes: the answer itself would go through the pointer argument, which
// stays unwritten. The same goes for napi_is_error and napi_strict_equals.
__attribute__((visibility("default"))) int napi_is_exception_pending() { return 9; }
__attribute__((visibility("default"))) int napi_reference_unref() { return 9; }
__attribute__((visibility("default"))) int napi_reject_deferred() { return 9; }
__attribute__((visibility("default"))) int napi_release_threadsafe_function() { return 9; }
// Nothing was registered by napi_add_env_cleanup_hook, so there is nothing to take back.
__attribute__((visibility("default"))) int napi_remove_env_cleanup_hook() { return 9; }
__attribute__((visibility("default"))) int napi_resolve_deferred() { return 9; }
__attribute__((visibility("default"))) int napi_set_named_property() { return 9; }
__attribute__((visibility("default"))) int napi_strict_equals() { return 9; }
// No exception is recorded; control simply returns to the caller.
__attribute__((visibility("default"))) int napi_throw() { return 9; }
__attribute__((visibility("default"))) int napi_throw_error() { return 9; }
__attribute__((visibility("default"))) int napi_typeof() { return 9; }
__attribute__((visibility("default"))) int napi_unref_threadsafe_function() { return 9; }
__attribute__((visibility("default"))) int napi_unwrap() { return 9; }
// The native object is not attached to anything, so its finalizer does not run and it stays with
// the caller.
__attribute__((visibility("default"))) int napi_wrap() { return 9; }
}
