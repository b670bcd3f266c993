#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonComponent.h"
#include "services/ServerClientLink.h"

namespace eggfall {

class GameObject;
class UiText;

/// The leaderboard panel: whenever it becomes live it asks the game server
/// for one page of the global leaderboard and for the player's own line, and
/// builds a row per answer element from the row template; whenever it stops
/// being live every row goes.
///
/// Rows are copies of `lbUserPrefab` named "<template>(Clone)": the page rows
/// under `LBScreen` in answer order, the own line under `UserScreen`. Each
/// row then looks after its own picture and highlight (LeaderboardObject).
class LeaderboardManager final : public SingletonComponent<LeaderboardManager>,
                                 public OwnScoreLine {
 public:
  /// Scene setting: container of the page rows.
  GameObject* LBScreen = nullptr;
  /// Scene setting: container of the player's own line.
  GameObject* UserScreen = nullptr;
  /// Scene setting: the row template (a LeaderboardObject, the tag "lbUser",
  /// children "name", "score", "rank" with labels and "pic" with an image).
  const GameObject* lbUserPrefab = nullptr;
  /// Scene settings: the page asked for, always the same.
  int startPoint = 0;
  int limitPoint = 10;
  /// Scene setting: the line that says in words what the page is doing
  /// (loading, empty, unavailable); empty text while rows show.
  UiText* statusText = nullptr;

  /// The routine that fetches the page and builds its rows. Runs on this
  /// component.
  Routine FetchLeaderBoard();
  /// The routine that fetches and shows the player's own line. The caller
  /// (this panel, or the social sign-in) starts it on its own component.
  Routine GetPersonalScore(std::string userId) override;
  GameObject* OwnLineScreen() const override { return UserScreen; }
  /// Builds the page rows from the last page answer.
  void ConstructLBPage();
  /// Builds the own line from the last own-line answer.
  void ConstructUserLine();
  /// Destroys every live object tagged "lbUser" (page rows and own line).
  void DestroyLB();

  /// Status words.
  static constexpr const char* kLoadingText = "Loading the leaderboard...";
  static constexpr const char* kEmptyText = "No scores on the leaderboard yet.";
  static constexpr const char* kUnavailableText = "The leaderboard is not available right now.";

 private:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroyed() override;
  void RemapReferences(const CloneMap& map) override;

  /// One row from an answer element, attached as the last child of
  /// `container`.
  void ConstructRow(const nlohmann::json& element, GameObject& container);
  std::string Url(const std::string& pathAndQuery) const;
  void SetStatus(const char* text);

  nlohmann::json lbData;
  nlohmann::json userData;
};

}  // namespace eggfall
