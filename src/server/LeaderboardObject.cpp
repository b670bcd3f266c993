/*
 * Runs one leaderboard row: it looks up the user's picture address on the social network,
 * downloads and shows the picture, and styles the row by whether its id is the player's. The id,
 * the verified flag and the rank text must be in place before the first frame, which starts the
 * lookup and sets the mark and rank background once. The picture then passes from lookup to answer
 * to download, and a lookup that fails leaves the template's picture. Disabling a row destroys it,
 * so rows are built anew and not reused.
 */
#include "server/LeaderboardObject.h"

#include "platform/core/CloneMap.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/render/Picture.h"
#include "platform/render/TextGeometry.h"
#include "platform/social/SocialNetwork.h"
#include "platform/ui/UiWidgets.h"
#include "platform/web/WebClient.h"
#include "presentation/TextEffect.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/PercentEncoding.h"
#include "services/FacebookManager.h"

namespace eggfall {

namespace {
constexpr Color kOwnText{0, 0, 0, 255};
constexpr Color kOtherText{255, 255, 255, 255};
constexpr float kOwnNameSize = 42;
constexpr float kOtherNameSize = 36;
constexpr Vector2 kOwnStrength{10, 10};
constexpr Vector2 kOtherStrength{0, 0};

// An effect points at glyph geometry, not at the label, so the label is found through the object
// they share. Null when the effect, its geometry or the label is missing.
UiText* LabelOf(const TextEffect* effect) {
  if (!effect || !effect->textComponent)
    return nullptr;
  return effect->textComponent->gameObject().GetComponent<UiText>();
}
}  // namespace

// With redirect=false the lookup answers with JSON that names the picture's address, which the
// callback reads, instead of the image itself.
std::string LeaderboardObject::PicturePath(const std::string& id) {
  // The id comes from the game server: encoded, a "/", "?", "&" or "#" in it
  // cannot turn the lookup into another request.
  return "/" + PercentEncode(id) + "/picture?g&width=90&height=90&redirect=false";
}

bool LeaderboardObject::IsOwnRow() const {
  return FacebookManager::Instance && userId == FacebookManager::Instance->myUserId;
}

void LeaderboardObject::OnFirstFrame() {
  if (GameObject* pic = gameObject().FindChild("pic"))
    userImg = pic->GetComponent<UiImage>();
  GetPicture(userId);
  if (verifiedMark)
    verifiedMark->SetActive(verified);
  UiText* rank = LabelOf(rankEffect);
  const std::string rankText = rank ? rank->text : "";
  // Ranks are compared as text, so "10" is not taken for "1"; a missing rank label counts as empty
  // and gets silver.
  if (rankBackground)
    rankBackground->sprite =
        rankText == "1" || rankText == "2" ? goldenRankSprite : silverRankSprite;
}

void LeaderboardObject::OnFrame() {
  // Asked anew each frame, so a row already on screen changes its look when the player's id
  // becomes known or changes.
  const bool own = IsOwnRow();
  if (UiText* name = LabelOf(nameEffect)) {
    name->color = own ? kOwnText : kOtherText;
    name->fontSize = own ? kOwnNameSize : kOtherNameSize;
  }
  if (UiText* score = LabelOf(scoreEffect))
    score->color = own ? kOwnText : kOtherText;
  if (rowBackground)
    rowBackground->sprite = own ? ownRowSprite : otherRowSprite;
  // Strength 0 holds the text still under either effect type.
  for (TextEffect* effect : {nameEffect, scoreEffect, rankEffect})
    if (effect)
      effect->strength = own ? kOwnStrength : kOtherStrength;
}

void LeaderboardObject::OnDisable() {
  scene().Destroy(gameObject());
}

// Rows are copies of a template, so each pointer into the template's own objects needs a line here
// to reach the copy's. A new pointer field needs one too.
void LeaderboardObject::RemapReferences(const CloneMap& map) {
  map.Remap(userImg);
  map.Remap(verifiedMark);
  map.Remap(rankBackground);
  map.Remap(rowBackground);
  map.Remap(nameEffect);
  map.Remap(scoreEffect);
  map.Remap(rankEffect);
}

void LeaderboardObject::GetPicture(const std::string& id) {
  SocialNetwork* social = services().social;
  if (!social)
    return;  // no social network: the template's picture stays
  // The row owns this cell and the callback holds it weakly: once the row is gone the lock fails
  // and the answer is dropped. A second call replaces the cell, which also drops the answer to the
  // earlier lookup.
  self_ = std::make_shared<LeaderboardObject*>(this);
  std::weak_ptr<LeaderboardObject*> weak = self_;
  social->GraphRequest(PicturePath(id), [weak](const SocialGraphResult& result) {
    if (auto alive = weak.lock())
      (*alive)->ProfilePhotoCallback(result);
  });
}

void LeaderboardObject::ProfilePhotoCallback(const SocialGraphResult& result) {
  // An error that is present but empty counts as success.
  if (result.error && !result.error->empty())
    return;
  const nlohmann::json& data = MemberOf(result.resultDictionary, "data");
  if (!data.is_object() || !data.contains("url"))
    return;
  if (!isActiveAndEnabled())
    return;
  StartRoutine(loadPicture(ReadText(data, "url")));
}

Routine LeaderboardObject::loadPicture(std::string url) {
  WebClient* web = services().web;
  if (!web)
    co_return;
  // The same limits bound the download's bytes and then the decoding.
  const PictureLimits limits;
  auto request = web->GetBounded(url, limits.maxBytes);
  co_await *request;
  DecodedPicture decoded;
  if (request->succeeded())
    decoded = DecodePicture(request->bytes(), limits);
  else
    decoded.error = "the picture was not given (" + request->outcome() + ")";
  std::shared_ptr<const Picture> shown;
  if (decoded.picture) {
    // The lower-left square; a smaller picture is shown whole.
    shown = decoded.picture->Region(0, 0, kPictureSide, kPictureSide);
  } else {
    log().Warning("Profile picture for " + userId + " not shown: " + decoded.error);
  }
  // Checked only after the download, so a row without an image still logs why a picture failed.
  if (!userImg)
    co_return;
  if (shown) {
    userImg->picture = std::move(shown);
  } else {
    userImg->picture.reset();
    userImg->sprite = defaultUserSprite;
  }
}

}  // namespace eggfall
