#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestServer.h"

namespace eggfall::backend::testing {

// A running server on a fresh database of the engine under test.
class ServerTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    std::string skip;
    auto storage = GetParam().open(&skip);
    if (!storage) {
      GTEST_SKIP() << "engine not available: " << skip;
    }
    server = std::make_unique<TestServer>(std::move(storage));
  }

  // GETs `pathAndQuery`, expects `status` and a JSON body, returns the body.
  nlohmann::json GetJson(const std::string& pathAndQuery, int status = 200) {
    auto result = server->Get(pathAndQuery);
    if (!result) {
      ADD_FAILURE() << "no answer for " << pathAndQuery;
      return nullptr;
    }
    EXPECT_EQ(result->status, status) << pathAndQuery << " -> " << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    auto body = nlohmann::json::parse(result->body, nullptr, false);
    EXPECT_FALSE(body.is_discarded()) << result->body;
    return body;
  }

  std::unique_ptr<TestServer> server;
};

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param.name;
}

}  // namespace eggfall::backend::testing
