// Scenario fixture: an application folder run with windows on the headless
// window system, driven by a scripted input stream.  CPRINT output of the
// scripts lands in debug_.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "tests/kernel/app_folder.h"
#include "platform/headless/headless_window_system.h"
#include "platform/window_system.h"
#include "present/window.h"

namespace kavrel::testing {

class Scenario : public AppFolder {
 protected:
  void SetUp() override {
    AppFolder::SetUp();
    system_ = std::make_unique<platform::headless::HeadlessWindowSystem>();
    ASSERT_EQ(KavrelRegisterWindowClass("KavrelTest", 0x000000), 1);
  }
  void TearDown() override {
    if (task_) KavrelDeleteTaskEx(task_, 0);
    task_ = nullptr;
    platform::UnregisterClass("KavrelTest");
    system_.reset();
    AppFolder::TearDown();
  }

  static std::string Lines(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
  }

  // The profile and the two start-up files.
  void App(const std::string& main, const std::string& global = "return 0\r\n", const std::string& ini = "") {
    Write("APP.INI", "[startup]\r\nvar.inf=(NONE)\r\n" + ini);
    Write("PAR/MAIN.PAR", main);
    Write("PAR/GLOBAL.PAR", global);
  }

  // Builds the task with window 1 only (window 2 too with second).
  bool Build(bool second = false) {
    KavrelWindowClassEntry classes[10];
    for (auto& c : classes) c = {"KavrelTest", platform::kWsOverlappedWindow, 0, 0};
    classes[1].create = second ? 1 : 0;
    KavrelInitTask(nullptr, classes, &task_);
    return task_ != nullptr;
  }

  // A blank page of w by h in window 1, with hot regions given as
  // {x, y, w, h, region}; the rest of the page is no region.
  void PageWithHots(int w, int h, const std::vector<std::array<int, 5>>& hots) {
    present::Window* win = task()->windows[0];
    present::NewPage(*win, w, h, {});
    KavrelHotSet* set = reinterpret_cast<KavrelHotSet*>(win->hots);
    HotBlock(set, 0, 0, w, h, 255);
    for (const auto& r : hots) HotBlock(set, r[0], r[1], r[2], r[3], r[4]);
  }

  // Runs the message loop over the input; returns its result.
  int Run(const std::string& input) {
    std::string error;
    EXPECT_TRUE(system_->LoadInput(input, "input", &error)) << error;
    return KavrelMessageLoop(task_, platform::kSwShow);
  }

  // Runs lines of script in the task, as a file of their own.
  int32_t RunLines(const std::string& text) {
    std::unique_ptr<kernel::ParFile> par =
        kernel::ParFile::LoadFromMemory(text.data(), text.size(), "lines.par", task(), false);
    try {
      return par ? kernel::RunPar(par.get(), 1) : -1;
    } catch (const base::ErrorDescription& e) {
      ADD_FAILURE() << e.message;
      return -1;
    }
  }

  // Window 1's client origin on the screen.
  platform::Point Origin() {
    platform::Point p{0, 0};
    platform::ClientToScreen(task()->windows[0]->handle, p);
    return p;
  }

  std::unique_ptr<platform::headless::HeadlessWindowSystem> system_;
};

}  // namespace kavrel::testing
