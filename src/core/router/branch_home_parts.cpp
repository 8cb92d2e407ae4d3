/*
 * Keeps one shared BranchHomeParts, created with empty functions on the first call.
 */
#include "core/router/branch_home_parts.h"

namespace talvio {

BranchHomeParts& branchHomeParts() {
  static BranchHomeParts parts;
  return parts;
}

}  // namespace talvio
