// On Windows the sound goes through Qt Multimedia.
#include "platform/sound_engine.h"

namespace tirabel::platform {

std::unique_ptr<SoundOutput> default_sound_output() { return qt_sound_output(); }

}  // namespace tirabel::platform
