/*
 * Value records for one page of reactions: each entry pairs a user with an emoji, and the response
 * adds optional paging data. The converter aliases at the end are what the response uses for its
 * two fields, so both are read leniently even though the records themselves have strict fields.
 */
#pragma once

#include "core/utils/json/json.h"
#include "core/utils/json/lenient_json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace talvio {

struct PaginationMetaDto {
  static constexpr const char* kTypeName = "PaginationMetaDto";
  qint64 total = 0;
  // Pages count from 1, and the defaults describe a single page.
  qint64 page = 1;
  qint64 limit = 0;
  qint64 totalPages = 1;

  bool operator==(const PaginationMetaDto&) const = default;
  static PaginationMetaDto fromJson(const Json& json);
  Json toJson() const;
};

struct ReactionUserInfoDto {
  static constexpr const char* kTypeName = "ReactionUserInfoDto";
  QString id;
  // Empty when the answer has no name; only the id is required.
  QString name;
  std::optional<QString> avatar;

  bool operator==(const ReactionUserInfoDto&) const = default;
  static ReactionUserInfoDto fromJson(const Json& json);
  Json toJson() const;
};

struct ReactionUserDto {
  static constexpr const char* kTypeName = "ReactionUserDto";
  // Read strictly: an unreadable user fails the item.
  ReactionUserInfoDto user;
  QString emoji;
  // Unset when the time is missing or unreadable, which does not fail the entry.
  std::optional<QDateTime> createdAt;

  bool operator==(const ReactionUserDto&) const = default;
  static ReactionUserDto fromJson(const Json& json);
  Json toJson() const;
};

// The answer of the reactors call.
struct ReactionListResponseDto {
  static constexpr const char* kTypeName = "ReactionListResponseDto";
  QList<ReactionUserDto> data;
  // Unset when the answer carries no paging data, which differs from a present record holding its
  // defaults.
  std::optional<PaginationMetaDto> meta;

  bool operator==(const ReactionListResponseDto&) const = default;
  static ReactionListResponseDto fromJson(const Json& json);
  Json toJson() const;
};

using PaginationMetaDtoConverter = LenientObjectConverter<PaginationMetaDto>;
using ReactionUserDtoListConverter = LenientListConverter<ReactionUserDto>;

}  // namespace talvio
