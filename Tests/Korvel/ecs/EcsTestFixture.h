#pragma once

#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/Scene.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <memory>
#include <stdexcept>
#include <string>

// Installs a fresh process registry for each test; scenes made through the
// fixture go before the registry does.
class EcsTest : public testing::Test
{
protected:
    void SetUp() override { Korvel::SetActorRegistry(&myRegistry); }
    void TearDown() override
    {
        myScenes.clear();
        Korvel::SetActorRegistry(nullptr);
    }

    Korvel::Scene& NewScene()
    {
        myScenes.push_back(std::make_unique<Korvel::Scene>());
        return *myScenes.back();
    }

    Korvel::ActorRegistry myRegistry;
    std::vector<std::unique_ptr<Korvel::Scene>> myScenes;
};

// Expects aCall to throw exactly the exception type with exactly this text.
template <typename Exception>
void ExpectThrowWithText(const std::function<void()>& aCall, const std::string& aText)
{
    try
    {
        aCall();
        ADD_FAILURE() << "nothing thrown, expected: " << aText;
    }
    catch (const Exception& exception)
    {
        EXPECT_EQ(std::string(exception.what()), aText);
    }
    catch (const std::exception& exception)
    {
        ADD_FAILURE() << "wrong exception type: " << exception.what();
    }
}
