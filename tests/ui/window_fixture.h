#pragma once
// A main window on a temporary run directory with the test doubles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <memory>

#include "app/main_window.h"
#include "app/startup.h"
#include "support/qt_path.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "text/codec.h"
#include "widgets/text_access.h"

namespace tirabel::testing {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previous_dir_ = QDir::currentPath();
        QDir::setCurrent(qt_path(dir.path()));
        // Celebrations write their movie files under the user's cache folder: keep them here.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(qt_path(dir.file("cache"))));
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(previous_dir_);
    }

    // Writes a GBK file from UTF-8 text.
    void write_gbk(std::string_view name, std::string_view utf8) { dir.write(name, text::gbk(utf8)); }

    app::MainWindow& make_window() {
        window = std::make_unique<app::MainWindow>(dir.path(), tp.services(), pool);
        return *window;
    }

    // Creates the window and runs startup for a 1024 x 768 screen.
    bool start(QSize screen = QSize(1024, 768)) {
        make_window();
        return app::run_startup(*window, screen);
    }

    // A control by its object name, as a user's script or layout file knows it.
    QWidget* w(const char* name) const { return c<QWidget>(name); }
    template <typename T>
    T* c(const char* name) const {
        return window->findChild<T*>(QString::fromUtf8(name));
    }
    // A control's text as UTF-8, for readable comparisons.
    std::string text(const char* name) const { return text::to_utf8(widgets::text_bytes(w(name))); }
    void set_text(const char* name, std::string_view utf8) {
        widgets::set_text_bytes(w(name), text::gbk(utf8));
    }
    std::string config_value(const char* section, const char* key) const {
        return text::to_utf8(window->config().read(section, key));
    }

    TempDir dir;
    TestPlatform tp;
    draw::ParticipantPool pool;
    std::unique_ptr<app::MainWindow> window;

private:
    QString previous_dir_;
};

// Runs `action` once the next modal popup or dialog is up, then closes it.
inline void when_popup_opens(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, [action] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) popup = QApplication::activeModalWidget();
        action(popup);
        if (popup) popup->close();
    });
}

}  // namespace tirabel::testing
