#pragma once
// Sound: play, stop all, and one global volume over every sound of the app.
#include <memory>
#include <string>
#include <vector>

namespace lumora {

class SoundBackend {
 public:
  virtual ~SoundBackend() = default;
  virtual void play(const std::string& soundName) = 0;
  virtual void stopAll() = 0;
  virtual void setVolume(double volume) = 0;
};

// Records what plays; the backend for tests and the headless runner.
class NullSoundBackend : public SoundBackend {
 public:
  void play(const std::string& soundName) override { playing.push_back(soundName); }
  void stopAll() override { playing.clear(); }
  void setVolume(double) override {}
  std::vector<std::string> playing;
};

class Sound {
 public:
  Sound() : backend_(std::make_unique<NullSoundBackend>()) {}
  void setBackend(std::unique_ptr<SoundBackend> b) {
    backend_ = std::move(b);
    backend_->setVolume(volume_);
  }
  SoundBackend& backend() { return *backend_; }

  void play(const std::string& soundName) {
    ++playCount_;
    backend_->play(soundName);
  }
  void stopAll() {
    ++stopAllCount_;
    backend_->stopAll();
  }
  void setVolume(double v) {
    volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
    backend_->setVolume(volume_);
  }
  double volume() const { return volume_; }
  int stopAllCount() const { return stopAllCount_; }
  int playCount() const { return playCount_; }

 private:
  std::unique_ptr<SoundBackend> backend_;
  double volume_ = 1;
  int stopAllCount_ = 0;
  int playCount_ = 0;
};

}  // namespace lumora
