// The browser's file writer: a page has no threads to write on, and needs
// none, as its data folder is in memory (written back to the browser's
// store without waiting, see storage/browser/). Each write is done when it
// is asked for, so Flush has nothing to wait for.
#include "platform/gameservices/BackgroundFileWriter.h"

#include "platform/storage/FileSystem.h"

namespace eggfall {

BackgroundFileWriter::~BackgroundFileWriter() = default;

void BackgroundFileWriter::Write(const std::string& path, std::string bytes) {
  if (auto error = FileSystem::WriteFileAtomic(path, bytes))
    errors_.push_back(path + " could not be written: " + *error);
}

void BackgroundFileWriter::Flush() {}

std::vector<std::string> BackgroundFileWriter::TakeErrors() {
  return std::exchange(errors_, {});
}

void BackgroundFileWriter::Run() {}

}  // namespace eggfall
