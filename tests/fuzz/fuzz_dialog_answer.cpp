// Arbitrary bytes as the scripted answer of the name dialog and of the
// stage-file dialog, acted out as their words and typing. The name stays
// within three characters and whole Shift-JIS characters whatever is
// typed; a file chosen lies inside the game folder; both end every time.
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "frontend/scene_mgr.h"
#include "platform/dialog_ui.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "project/option.h"

namespace {

using orvfuzz::Check;

bool Prepare() {
    orvfuzz::EnterScratchFolder();
    std::filesystem::create_directories("data/stg4/sub");
    std::filesystem::create_directories("user_data");
    plat::SetDialogBackend(plat::DialogBackend::Scripted);
    g_WindowGroupObject.Build();
    g_MainWndObject.Build();
    return true;
}

// Every lead byte has its trail: no character is cut.
bool WholeCharacters(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (plat::IsSjisLeadByte(static_cast<uint8_t>(s[i])) && ++i >= s.size()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    const std::string answer(reinterpret_cast<const char*>(data), size);
    plat::testing::ClearDialogScript();
    plat::testing::ClearDialogTranscript();

    g_SceneMgr.m_nTitleCmd = 5;
    g_Option.m_strName = "aaa";
    plat::testing::ScriptDialogText("name", answer);
    {
        cNameDialog dialog(&g_MainWnd);
        dialog.DoModal(0);
    }
    Check(CountChars(g_Option.m_strName.c_str(), g_Option.m_strName.size()) <= 3);
    Check(WholeCharacters(g_Option.m_strName));

    plat::testing::ScriptDialogText("open_stage", answer);
    plat::FileDialogRequest request;
    request.kind = "open_stage";
    request.folder = "data\\stg4\\";
    request.patterns = "*.stg4_*";
    std::string chosen;
    if (plat::RunFileDialog(request, &chosen)) {
        std::string inside;
        Check(plat::ResolveInGameFolder("", chosen, &inside) && inside == chosen);
        Check(plat::PathExists(chosen));
    }
    UnhookKeyboard();
    return 0;
}
