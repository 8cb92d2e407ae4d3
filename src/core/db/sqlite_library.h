/*
 * Keeps one list of SQLite functions and builds from it a struct of typed function pointers, so
 * that SQLite can be loaded at run time. The list is a macro that applies its argument X to each
 * pair of member and function name; what a pair becomes depends on the X passed in. A call such as
 * sqlite().step(raw) first gets the struct from sqlite(), which loads the library if that has not
 * yet succeeded, and then goes through the pointer. Any such call can therefore throw while the
 * library is still unloaded. Callers get a const reference and cannot alter the pointers.
 */
#pragma once

#include <sqlcipher/sqlite3.h>

namespace talvio {

// The SQLite calls the store makes, each as (member, SQLite's name).
// clang-format off
#define TALVIO_SQLITE_FUNCTIONS(X)                                   \
  X(bindBlob64, sqlite3_bind_blob64)                                 \
  X(bindDouble, sqlite3_bind_double)                                 \
  X(bindInt64, sqlite3_bind_int64)                                   \
  X(bindNull, sqlite3_bind_null)                                     \
  X(bindPointer, sqlite3_bind_pointer)                               \
  X(bindText, sqlite3_bind_text)                                     \
  X(bindText64, sqlite3_bind_text64)                                 \
  X(busyTimeout, sqlite3_busy_timeout)                               \
  X(changes, sqlite3_changes)                                        \
  X(clearBindings, sqlite3_clear_bindings)                           \
  X(closeV2, sqlite3_close_v2)                                       \
  X(columnBlob, sqlite3_column_blob)                                 \
  X(columnBytes, sqlite3_column_bytes)                               \
  X(columnCount, sqlite3_column_count)                               \
  X(columnDouble, sqlite3_column_double)                             \
  X(columnInt64, sqlite3_column_int64)                               \
  X(columnName, sqlite3_column_name)                                 \
  X(columnText, sqlite3_column_text)                                 \
  X(columnType, sqlite3_column_type)                                 \
  X(createFunctionV2, sqlite3_create_function_v2)                    \
  X(errmsg, sqlite3_errmsg)                                          \
  X(exec, sqlite3_exec)                                              \
  X(extendedErrcode, sqlite3_extended_errcode)                       \
  X(extendedResultCodes, sqlite3_extended_result_codes)              \
  X(finalize, sqlite3_finalize)                                      \
  X(free, sqlite3_free)                                              \
  X(getAutocommit, sqlite3_get_autocommit)                           \
  X(getClientdata, sqlite3_get_clientdata)                           \
  X(interrupt, sqlite3_interrupt)                                    \
  X(lastInsertRowid, sqlite3_last_insert_rowid)                      \
  X(openV2, sqlite3_open_v2)                                         \
  X(prepareV2, sqlite3_prepare_v2)                                   \
  X(prepareV3, sqlite3_prepare_v3)                                   \
  X(reset, sqlite3_reset)                                            \
  X(resultError, sqlite3_result_error)                               \
  X(resultErrorCode, sqlite3_result_error_code)                      \
  X(resultInt, sqlite3_result_int)                                   \
  X(resultNull, sqlite3_result_null)                                 \
  X(rollbackHook, sqlite3_rollback_hook)                             \
  X(setClientdata, sqlite3_set_clientdata)                           \
  X(step, sqlite3_step)                                              \
  X(stmtStatus, sqlite3_stmt_status)                                 \
  X(totalChanges64, sqlite3_total_changes64)                         \
  X(updateHook, sqlite3_update_hook)                                 \
  X(userData, sqlite3_user_data)                                     \
  X(valueBytes, sqlite3_value_bytes)                                 \
  X(valueInt, sqlite3_value_int)                                     \
  X(valueInt64, sqlite3_value_int64)                                 \
  X(valueText, sqlite3_value_text)                                   \
  X(valueType, sqlite3_value_type)
// clang-format on

// SQLCipher, opened when the store first opens: the program starts and shows
// its sign-in screen without it and the crypto library it pulls in.
struct SqliteLibrary {
// The pair (step, sqlite3_step) becomes "decltype(&::sqlite3_step) step;", a pointer with exactly
// the signature declared in sqlite3.h, so the compiler checks calls through it like direct ones.
// decltype does not evaluate its operand, so the member takes the function's type without needing
// its address at link time. The leading :: looks the name up in the global scope, where the C
// header declares it.
#define TALVIO_SQLITE_MEMBER(member, function) decltype(&::function) member;
  // openSqlite() expands the same list to fill these members, so the pair (stmtStatus,
  // sqlite3_stmt_status) gives a member here and a lookup of "sqlite3_stmt_status" there. A new
  // call needs just one more line in the list, but the installed library must export it, or the
  // whole load fails.
  TALVIO_SQLITE_FUNCTIONS(TALVIO_SQLITE_MEMBER)
#undef TALVIO_SQLITE_MEMBER
};

// The library, opened on first use (any thread) and kept for the rest of the
// process. Throws SqlCipherUnavailableError when it is missing or lacks a call.
const SqliteLibrary& sqlite();

}  // namespace talvio
