/*
 * Keeps encoded runs as files: a ring of recent ones and the best one. SetFolder restores the ring
 * position and the best score from disk, and must come before Keep, which does nothing while the
 * folder is empty. Keep only hands the bytes to the background writer and moves its in-memory
 * state on at once, so write failures show up later through TakeErrors.
 */
#include "game/record/RunArchive.h"

#include <charconv>
#include <cstdio>

#include "platform/gameservices/BackgroundFileWriter.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
constexpr std::size_t kMaxRecordFile = 4u << 20;
}

RunArchive::RunArchive() = default;
RunArchive::~RunArchive() = default;

std::optional<std::string> RunArchive::SetFolder(const std::string& folder) {
  folder_ = folder;
  nextSlot_ = 0;
  bestScore_.reset();
  if (folder_.empty())
    return std::nullopt;
  std::string problems;
  const std::string slotPath = FileSystem::Join(folder_, "next.txt");
  std::string text;
  if (FileSystem::FileExists(slotPath)) {
    // Starts at -1, which is no slot: a failed read or a text without a leading number leaves it
    // there, and the range check below then reports it.
    int slot = -1;
    if (!FileSystem::ReadFile(slotPath, text, 64))
      std::from_chars(text.data(), text.data() + text.size(), slot);
    if (slot >= 0 && slot < kLastRuns)
      nextSlot_ = slot;
    else
      problems += slotPath + " does not name a slot (the next run goes to the first)";
  }
  if (FileSystem::FileExists(BestPath())) {
    std::string best;
    RunRecord record;
    std::optional<std::string> error = FileSystem::ReadFile(BestPath(), best, kMaxRecordFile);
    if (!error)
      error = DecodeRunRecord(best, record);
    // On an error bestScore_ stays unset, which makes Keep write the next run as the best whatever
    // its score.
    if (!error) {
      bestScore_ = record.claimedScore;
    } else {
      if (!problems.empty())
        problems += "; ";
      problems += BestPath() + " is not kept (" + *error + "); the next run replaces it";
    }
  }
  if (problems.empty())
    return std::nullopt;
  return problems;
}

std::string RunArchive::BestPath() const {
  return FileSystem::Join(folder_, "best.egrr");
}

std::string RunArchive::LastPath(int slot) const {
  char name[32];
  // Slots count from 0 but names from 1: slot 0 is "last-01.egrr" and slot 19 is "last-20.egrr".
  std::snprintf(name, sizeof name, "last-%02d.egrr", slot + 1);
  return FileSystem::Join(folder_, name);
}

std::optional<std::string> RunArchive::Keep(const RunRecord& record, const std::string& bytes) {
  if (folder_.empty())
    return std::nullopt;
  if (auto error = FileSystem::CreateDirectory(folder_))
    return "runs not kept: " + *error;
  if (!writer_)
    writer_ = std::make_unique<BackgroundFileWriter>();
  writer_->Write(LastPath(nextSlot_), bytes);
  // Wraps from 19 to 0. The file "next.txt" holds this zero-based slot, not the number in the file
  // name.
  nextSlot_ = (nextSlot_ + 1) % kLastRuns;
  writer_->Write(FileSystem::Join(folder_, "next.txt"), std::to_string(nextSlot_) + "\n");
  // A tie keeps the older best run, as only a higher score replaces it.
  if (!bestScore_ || record.claimedScore > *bestScore_) {
    writer_->Write(BestPath(), bytes);
    bestScore_ = record.claimedScore;
  }
  return std::nullopt;
}

void RunArchive::Flush() {
  // The writer is made by the first Keep that gets past the folder step; before that there is
  // nothing to wait for.
  if (writer_)
    writer_->Flush();
}

std::vector<std::string> RunArchive::TakeErrors() {
  return writer_ ? writer_->TakeErrors() : std::vector<std::string>{};
}

}  // namespace eggfall
