/*
 * Schedules local notifications from the game server's list and reports them back. On the first
 * frame it cancels the deletable ones left from earlier starts, then a routine fetches the list,
 * reads its entries and hands them to CreateAndroidNotification, which sends each accepted one to
 * the device, stores it in the player's record and starts a report to the server. The record's
 * list is the memory shared between these steps: it tells what to cancel and which undeletable ids
 * must not be scheduled again.
 */
#include "notifications/NotificationManager.h"

#include <algorithm>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "notifications/FireTime.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/web/WebClient.h"
#include "server/ServerCall.h"
#include "server/ServerManager.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/ApiPassword.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/TimeText.h"
#include "server/protocol/TimeUnit.h"

namespace eggfall {

namespace {
const std::string kTag = "<Notification Manager>";
std::string Id(int id) {
  return std::to_string(id);
}
}  // namespace

void NotificationManager::OnCreate() {
  ClaimInstance();
}

void NotificationManager::OnDestroyed() {
  ReleaseInstance();
}

// Null without a game manager, and also while the manager has no data, so callers test the result.
GameData* NotificationManager::Record() const {
  return GameManager::Instance ? GameManager::Instance->gameData : nullptr;
}

std::string NotificationManager::RequestUrl(const std::string& pathAndQuery) const {
  return ServerManager::Instance ? ServerManager::Instance->RequestUrl(pathAndQuery)
                                 : std::string();
}

std::string NotificationManager::SharedKey() const {
  return ServerManager::Instance ? ServerManager::Instance->gameIdOnServer : std::string();
}

std::string NotificationManager::TimeText() const {
  // One reading of the device's clock gives the time of day and its
  // millisecond together, so the two always belong to the same moment.
  const LocalDateTime now = services().device->localNow();
  return FormatTimeText(now.hour, now.minute, now.second, now.millisecond);
}

bool NotificationManager::Turkish() const {
  return services().device->systemLanguage() == "Turkish";
}

std::string NotificationManager::ApiPassword(const std::string& encryptionKey) {
  // The qualifier picks the free function; without it the member would call itself without end.
  return eggfall::ApiPassword(encryptionKey);
}

std::string NotificationManager::UserID() const {
  const GameData* record = Record();
  if (!record)
    return {};
  // A player without a user id is reported under the other stored id; without a record the result
  // is empty.
  return record->userId.empty() ? record->nonLoggedInId : record->userId;
}

void NotificationManager::OnFirstFrame() {
  LocalNotifications* package = services().notifications;
  GameData* record = Record();
  if (!package || !record || !services().device) {
    log().Warning(kTag + "No local notifications here (or no player record); none are scheduled");
    return;
  }
  package->RegisterChannel(anc);
  // The id in the intent is reported to the server as clicked, in a routine of its own, so the
  // steps below do not depend on the answer.
  if (auto intent = package->LastNotificationIntent())
    StartRoutine(AndroidNotificationRecievedCallback(intent->id));

  auto& stored = record->notificationsANDROID;
  // Cancelling needs the stored ids, so the entries are erased only after this loop. Undeletable
  // ones are neither cancelled nor erased.
  for (const NotificationAndroid& n : stored) {
    if (!n.isDeletable)
      continue;
    package->CancelNotification(n.id);
    log().Info(kTag + "Notification with ID:" + Id(n.id) + " will be deleted!");
  }
  std::erase_if(stored, [](const NotificationAndroid& n) { return n.isDeletable; });

  // Started after the cleanup, which would otherwise take out the deletable entries this routine
  // adds.
  StartRoutine(PullAndCreateAndroidNotification());
}

Routine NotificationManager::PullAndCreateAndroidNotification() {
  WebClient* web = services().web;
  if (!web || !ServerManager::Instance) {
    log().Warning(kTag + "No game server client; the notification list is not fetched");
    co_return;
  }
  const std::string url = RequestUrl(GetNotificationsRequest(SharedKey(), TimeText()));
  log().Info(kTag + url);
  ServerCall call(*web, url);
  co_await call;
  // The routine was suspended during the call, and the record or the notification service may be
  // gone by now; the tests made before the call do not cover that.
  if (!Record() || !services().notifications)
    co_return;

  // An error page is no list, whatever its body holds.
  if (!call.succeeded()) {
    androidNotificationsData = nlohmann::json();
    log().Warning(kTag + "The notification list was not given (" + call.answer().outcome() +
                  "); nothing is scheduled");
    co_return;
  }
  std::optional<nlohmann::json> answer = ParseAnswer(call.answer().text());
  androidNotificationsData = answer ? *answer : nlohmann::json();
  if (!answer) {
    log().Warning(kTag + "The notification list is not JSON; nothing is scheduled");
    co_return;
  }

  const bool turkish = Turkish();
  int scheduled = 0;
  int overCap = 0;
  int index = 0;
  for (const nlohmann::json& element : ReadList(*answer, "result")) {
    // It only writes the warning; a lambda cannot end the routine around it, so the code after
    // each call returns. The index counts from 0 and grows only after an entry is fully read, so a
    // bad first entry is reported as 0.
    auto stop = [&](const char* member) {
      log().Warning(kTag + "Notification " + std::to_string(index) +
                    " of the list has no usable \"" + member +
                    "\"; it and the rest are not scheduled");
    };
    // The members are read in this order; the first unreadable one ends the list.
    const std::optional<std::int32_t> id = ReadInteger(element, "id");
    if (!id) {
      stop("id");
      co_return;
    }
    // Texts and icons are taken as read, with no test here; only id, time_format, time and
    // isDeletable can end the list. Entries scheduled before a bad one stay scheduled.
    const std::string title = ReadText(element, turkish ? "title_tr" : "title_en");
    const std::string description = ReadText(element, turkish ? "desc_tr" : "desc_en");
    const std::optional<TimeUnit> unit = ReadTimeUnit(element, "time_format");
    if (!unit) {
      stop("time_format");
      co_return;
    }
    const std::string smallIcon = ReadText(element, "s_icon");
    const std::string largeIcon = ReadText(element, "l_icon");
    const std::optional<std::int32_t> time = ReadInteger(element, "time");
    if (!time) {
      stop("time");
      co_return;
    }
    const std::optional<bool> deletable = ReadBoolean(element, "isDeletable");
    if (!deletable) {
      stop("isDeletable");
      co_return;
    }
    ++index;

    // A unit number outside the seven has no delay to schedule by.
    if (!IsKnownTimeUnit(*unit)) {
      log().Warning(kTag + "Notification with ID:" + Id(*id) + " has the unknown time unit " +
                    std::to_string(static_cast<int>(*unit)) + "; it is skipped");
      continue;
    }
    // Only entries that CreateAndroidNotification accepted use up a place. Past the cap the loop
    // goes on reading to count the rest: with a cap of 3 and 5 good entries, overCap ends at 2.
    if (scheduled >= kMaxScheduledPerStart) {
      ++overCap;
      continue;
    }

    // A stored undeletable entry would make CreateAndroidNotification refuse this id, so it is
    // cancelled and removed first. An undeletable entry from the server replaces nothing and is
    // refused if its id is already stored as undeletable.
    if (*deletable) {
      auto& stored = Record()->notificationsANDROID;
      for (auto it = stored.begin(); it != stored.end();) {
        if (it->id == *id && !it->isDeletable) {
          services().notifications->CancelNotification(*id);
          it = stored.erase(it);
          log().Info(kTag + "Undeletable notification with ID:" + Id(*id) +
                     " will be changed with deletable one!");
        } else {
          ++it;
        }
      }
    }
    if (CreateAndroidNotification(*id, title, description, smallIcon, largeIcon, *unit, *time,
                                  kChannelId, *deletable))
      ++scheduled;
  }
  if (overCap > 0)
    log().Warning(kTag + "The server listed more than " + std::to_string(kMaxScheduledPerStart) +
                  " notifications; the last " + std::to_string(overCap) + " are not scheduled");
}

bool NotificationManager::CreateAndroidNotification(int notificationId, std::string title,
                                                    std::string description,
                                                    std::string smallIconId,
                                                    std::string largeIconId,
                                                    NotificationTimeFormat timeFormat, int time,
                                                    std::string channelId, bool isDeletable) {
  GameData* record = Record();
  LocalNotifications* package = services().notifications;
  if (!record || !package)
    return false;
  // The delay is counted from now, so scheduling an undeletable notification again would push it
  // later on each start. An id already stored as undeletable is refused, whatever the new entry's
  // own flag says.
  bool undeletable = false;
  for (const NotificationAndroid& n : record->notificationsANDROID) {
    if (n.id == notificationId && !n.isDeletable) {
      log().Info(kTag + "Already have undeletable notification with ID:" + Id(notificationId) +
                 " at the Game Data!");
      undeletable = true;
    }
  }
  if (undeletable)
    return false;

  NotificationAndroid entry;
  entry.title = title;
  entry.text = description;
  entry.smallIconId = smallIconId;
  entry.largeIconId = largeIconId;
  entry.isDeletable = isDeletable;
  entry.timeFormat = timeFormat;

  // Two days from 30 March 15:00 give 1 April 15:00 on the device's wall clock. This is worked out
  // before anything is sent, so a date out of range leaves neither a notification nor a stored
  // entry.
  const std::optional<LocalDateTime> fireTime =
      AddTime(services().device->localNow(), timeFormat, time);
  if (!fireTime) {
    log().Warning(kTag + "Notification with ID:" + Id(notificationId) + " would fire " +
                  std::to_string(time) + " " + std::string(TimeUnitName(timeFormat)) +
                  " from now, past any date the calendar holds; it is skipped");
    return false;
  }
  LocalNotification notification;
  notification.title = std::move(title);
  notification.text = std::move(description);
  notification.smallIcon = std::move(smallIconId);
  notification.largeIcon = std::move(largeIconId);
  notification.fireTime = *fireTime;
  notification.intentData = kIntentData;
  package->SendNotification(notification, channelId, notificationId);

  // Stored only after the send. The next start finds the entry here and cancels it if it is
  // deletable, or refuses its id if it is not.
  entry.id = notificationId;
  record->notificationsANDROID.push_back(std::move(entry));
  // The report runs beside the scheduling; if it fails, that is logged and the notification stays
  // scheduled.
  StartRoutine(AndroidNotificationSentCallback(notificationId));
  log().Info(kTag + "Notification has created with ID:" + Id(notificationId) +
             " and sent to Notification Center!");
  return true;
}

Routine NotificationManager::AndroidNotificationSentCallback(int notificationId) {
  WebClient* web = services().web;
  if (!web || !ServerManager::Instance)
    co_return;
  // This is the time of the report, made right after the notification was handed to the device,
  // not the time it will fire.
  const std::string timeText = TimeText();
  const std::string url =
      RequestUrl(NotificationSentRequest(SharedKey(), UserID(), notificationId, timeText));
  ServerCall call(*web, url);
  co_await call;
  if (call.succeeded())
    log().Info(kTag + "Notification SENT info has posted to Server!");
  else
    log().Warning(kTag + "The SENT report of notification " + Id(notificationId) + " failed (" +
                  call.answer().outcome() + ")");
}

// Works like the sent report but with the clicked request, for the id OnFirstFrame found in the
// intent. A failure is logged and not retried.
Routine NotificationManager::AndroidNotificationRecievedCallback(int notificationId) {
  WebClient* web = services().web;
  if (!web || !ServerManager::Instance)
    co_return;
  const std::string timeText = TimeText();
  const std::string url =
      RequestUrl(NotificationClickedRequest(SharedKey(), UserID(), notificationId, timeText));
  log().Info(kTag + url);
  ServerCall call(*web, url);
  co_await call;
  if (call.succeeded())
    log().Info(kTag + "Notification RECIEVED info has posted to Server!");
  else
    log().Warning(kTag + "The RECIEVED report of notification " + Id(notificationId) + " failed (" +
                  call.answer().outcome() + ")");
}

}  // namespace eggfall
