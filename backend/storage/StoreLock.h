#pragma once

namespace eggfall::backend {

// Held by a server for as long as it serves a store: from before it opens the
// store until after it has closed it. An engine that lets one server at a time
// serve a store holds its lock in one of these; for the others it holds
// nothing.
class StoreLock {
 public:
  virtual ~StoreLock() = default;
};

}  // namespace eggfall::backend
