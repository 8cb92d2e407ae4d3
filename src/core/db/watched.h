#pragma once

#include "core/db/change_set.h"

namespace talvio {

// A watched query's result with what changed inside the watch's scope since
// the previous result: a list keyed like the changed rows (a thread by client
// id, the chat list by chat id) updates only the rows named there. The first
// result has `initial` set and no changes: everything in it is new.
//
// The changes name rows of the tables, not of the result: a row inserted into
// the table may fall outside a windowed result, and a row may leave the window
// without being removed from the table, so a list still diffs membership by key.
template <typename R>
struct Watched {
  R value;
  ChangeSet changes;
  bool initial = false;
};

}  // namespace talvio
