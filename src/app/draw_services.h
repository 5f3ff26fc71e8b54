#pragma once
// The draw's services besides its view, as the main window gives them: the platform's clock as
// it is, and boxes, sounds and event processing on the platform's dialogs, audio and clock.
#include "draw/draw_services.h"

namespace tirabel::app {

class MainWindow;
class WindowDrawScreen;

class WindowDrawServices final : public draw::Prompts, public draw::DrawSounds, public draw::DrawHost {
public:
    // `screen` holds back text while a large batch is fixed; it is put on the controls before a
    // box opens and before the window runs anything.
    WindowDrawServices(MainWindow& window, WindowDrawScreen& screen) : window_(window), screen_(screen) {}

    draw::DrawServices services();

    void message(std::string_view text, std::string_view caption) override;
    bool ok_cancel(std::string_view text, std::string_view caption) override;

    void play_tick() override;
    void play_result() override;
    // Loops run_directory/wav/bjyy.mp3.
    void start_music() override;
    void stop_all_sounds() override;

    void process_events() override;
    void repaint_now() override;
    bool quitting() const override;
    void mark_config_hidden() override;

private:
    MainWindow& window_;
    WindowDrawScreen& screen_;
};

}  // namespace tirabel::app
