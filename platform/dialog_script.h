// The scripted dialogs' answers and transcript, shared by the message boxes
// and the layer's own dialogs. Only the layer's files include it.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing.h"

namespace plat::script {

// The next answer scripted for the kind, as written (UTF-8); false when
// none is left.
bool TakeAnswer(const std::string& kind, std::string* answer);
// Events a test queued for the next dialog of the kind.
bool TakeEvents(const std::string& kind, std::vector<testing::DialogEvent>* events);
// Appends a record to the transcript and its file.
void Record(std::string_view kind, std::string_view caption, std::string_view text, int answer);
bool KeepingPictures();
void KeepPicture(std::vector<uint32_t> argb, int width, int height, std::map<int, std::string> texts);

}  // namespace plat::script
