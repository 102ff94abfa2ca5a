// Test support (POSIX): Stage 1 in a scratch folder with the CCT stand-ins of the build on
// PATH, optionally behind a folder of broken tools that a test puts first.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ruvo/machinery/build_context.h"
#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo::testing_support {

class standin_build_test : public scratch_folder_test {
  protected:
    void SetUp() override {
        scratch_folder_test::SetUp();
        bin_ = std::string(PROJECT_BINARY_DIR) + "/bin";
        if (!std::filesystem::exists(bin_ + "/cctconv"))
            GTEST_SKIP() << "the CCT stand-ins are not built in " << bin_;
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
    }
    void TearDown() override {
        set_env("PATH", old_path_.c_str());
        scratch_folder_test::TearDown();
    }

    // Stage 1 on main, with tools_first (a folder, or empty) ahead of the stand-ins.
    void run_stage_one(const std::string& main, const std::string& tools_first) {
        std::string first = tools_first.empty() ? "" : tools_first + ":";
        set_env("PATH", (first + bin_ + ":" + old_path_).c_str());
        build_context build;
        build.ctx_document = ctx_document;
        ASSERT_EQ(system_world().make_scratch_file("ruvotemp_.XXXXXX", build.scratch_name), 0);
        preprocess_inputs(options, build, command_runner(system_world(), false), main.c_str());
    }

    std::string bin_;
    std::string old_path_;
    preprocess_options options;
    bool ctx_document = false;
};

}  // namespace ruvo::testing_support
