#pragma once

namespace eggfall {

class Log;
class Device;
class Settings;
class Pointer;
class WebClient;
class AudioOutput;
class LocalNotifications;
class AdsNetwork;
class SocialNetwork;  // platform/social/SocialNetwork.h
class GameServicesClient;
class TextLayout;
class PlayerKey;

/// The platform services a scene runs on, handed in by the backend that runs
/// it (headless, desktop, or a test). Non-owning: the backend keeps them
/// alive for as long as the scene. A service the backend does not offer is
/// null; each interface's header says whether callers must cope with that.
struct Services {
  Log* log = nullptr;
  Device* device = nullptr;
  const Settings* settings = nullptr;
  Pointer* pointer = nullptr;
  WebClient* web = nullptr;
  AudioOutput* audio = nullptr;
  LocalNotifications* notifications = nullptr;
  AdsNetwork* ads = nullptr;
  SocialNetwork* social = nullptr;
  GameServicesClient* gameServices = nullptr;
  /// Lays labels out with the window's font; null uses the font-free layout.
  const TextLayout* textLayout = nullptr;
  /// The player's own key, which signs their requests to the game server;
  /// null: nothing is signed (a game that speaks only the protocol).
  const PlayerKey* playerKey = nullptr;
};

}  // namespace eggfall
