/*
 * Turns the expectation that a read throws a certain error into a GoogleTest AssertionResult, so a
 * mismatch fails with its reason. Each check runs the callable once and tells apart the right
 * error, the right type with other details, another std::exception, and no error.
 */
#pragma once

#include "core/utils/json/json.h"
#include "core/utils/json/json_errors.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace talvio {

inline Json parseJson(const char* text) { return Json::parse(text); }

// Runs `read` and checks that it raises a JsonFieldError naming `key`.
inline ::testing::AssertionResult raisesFieldError(const std::function<void()>& read, const QString& key) {
  try {
    read();
  } catch (const JsonFieldError& error) {
    if (error.key() == key) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "field error names " << error.key().toStdString() << ", not "
                                         << key.toStdString();
  } catch (const std::exception& error) {
    return ::testing::AssertionFailure() << "raised another error: " << error.what();
  }
  // Reached only when the read returned normally, since both handlers return.
  return ::testing::AssertionFailure() << "read without error";
}

// Runs `read` and checks that it raises a JsonFormatError with this message.
inline ::testing::AssertionResult raisesFormatError(const std::function<void()>& read, const std::string& message) {
  try {
    read();
  } catch (const JsonFormatError& error) {
    // Compares the contents with a std::string, and in full: a message with extra text around the
    // expected one fails.
    if (error.what() == message) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "format error says " << error.what();
  } catch (const std::exception& error) {
    return ::testing::AssertionFailure() << "raised another error: " << error.what();
  }
  return ::testing::AssertionFailure() << "read without error";
}

}  // namespace talvio
