// The video and cutscene layers driven frame by frame as the application
// drives them: their update, their render submission, the texture refresh
// the renderer makes for each submitted video, and the cutscene's events.
#include "Support/VideoTestSupport.h"

#include <Korvel/assets/ScriptAsset.h>
#include <Korvel/assets/VideoAsset.h>
#include <Korvel/layers/CutsceneLayer.h>
#include <Korvel/layers/VideoLayer.h>
#include <Korvel/rendering/RenderQueue.h>
#include <Korvel/scripting/ScriptGraph.h>
#include <Korvel/scripting/ScriptGraphBuiltins.h>
#include <Korvel/scripting/ScriptGraphEngineTypes.h>

#include <nlohmann/json.hpp>

using namespace Korvel;
using namespace VideoTest;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace
{
	// SDL_QUERY reads the cursor's visibility without changing it, so the tests can check it
	// between attach and detach.
	bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

	// Runs layers on the hidden-window renderer from RendererFixture, and keeps one render queue
	// that Frame reuses on every call.
	class VideoLayers : public RendererFixture
	{
	protected:
		// Failure is reported with EXPECT because gtest's ASSERT cannot return from a function
		// that returns a value. The asset comes back even when the load failed.
		std::shared_ptr<VideoAsset> LoadVideo(const char* aName, const char* aClip)
		{
			auto asset = std::make_shared<VideoAsset>();
			asset->SetName(aName);
			EXPECT_TRUE(asset->Load(Clip(aClip)));
			return asset;
		}

		// One application frame for aLayer: update, render submission, and
		// the renderer's refresh of what was submitted. Returns how many
		// videos were submitted.
		size_t Frame(Layer& aLayer, float aDeltaTime)
		{
			// Without this clear, videos submitted in an earlier frame would be counted again and
			// refreshed twice.
			myQueue.Clear();
			// The order is update, late update, then render, so a video that the update finds
			// ended is not submitted in the same frame.
			aLayer.OnUpdate(aDeltaTime);
			aLayer.OnLateUpdate(aDeltaTime);
			aLayer.OnRender(myQueue);
			// Each submitted video writes its newest picture into one fresh list. The list is
			// finished, executed and presented before Frame returns.
			auto list = BeginList();
			for (Video* video : myQueue.GetVideos())
				video->UpdateTexture(*list);
			EXPECT_TRUE(list->Finish());
			Renderer::Get()->ExecuteCommandList(*list);
			Renderer::Get()->Present();
			// The count is 0 or 1 for a single layer. The loops below use a 0 to notice that the
			// video has stopped submitting.
			return myQueue.GetVideos().size();
		}

		RenderQueue myQueue;
	};
}

// With no asset, the layer takes its default name and has no player, yet attaching it still hides
// the cursor.
TEST_F(VideoLayers, LayerWithoutAVideoPlaysNothingButHidesTheCursor)
{
	VideoLayer layer(nullptr, true);
	EXPECT_EQ(layer.GetName(), "Video Layer");
	EXPECT_EQ(layer.GetVideoPlayer(), nullptr);
	// The cursor is shown first, so a hide done by OnAttach can be seen.
	SDL_ShowCursor(SDL_ENABLE);
	layer.OnAttach();
	EXPECT_FALSE(CursorShown());
	EXPECT_EQ(Frame(layer, 0.1f), 0u);
	layer.OnDetach();
	EXPECT_TRUE(CursorShown());
}

TEST_F(VideoLayers, LayerPlaysItsVideoUntilTheEndThenSubmitsNothing)
{
	// The layer takes the asset's name. Its second constructor argument becomes the video's loop
	// flag, here false.
	auto asset = LoadVideo("LoadingScreen", "Gradient.mov");
	VideoLayer layer(asset, false);
	EXPECT_EQ(layer.GetName(), "LoadingScreen");
	EXPECT_EQ(layer.GetVideoPlayer(), static_cast<Video*>(asset.get()));
	EXPECT_FALSE(asset->GetLoop());

	// Attaching leaves the video Ready with a rewind pending, and it is not yet playing on screen.
	layer.OnAttach();
	EXPECT_EQ(asset->GetState(), Video::Ready);
	EXPECT_TRUE(asset->IsRewindPending());
	RenderQueue queue;
	layer.OnRender(queue);
	EXPECT_TRUE(queue.GetVideos().empty()) << "not submitted before its first update";

	// The frame that loaded the video was long: the video moves 0.2 s at most.
	layer.OnUpdate(3.0f);
	EXPECT_FLOAT_EQ(asset->GetClock(), 0.2f);
	EXPECT_EQ(asset->GetState(), Video::Playing);
	layer.OnRender(queue);
	ASSERT_EQ(queue.GetVideos().size(), 1u);
	EXPECT_EQ(queue.GetVideos()[0], layer.GetVideoPlayer());

	// Frames are counted while the layer still submits. The cap of 50 ends the loop if the video
	// never ends.
	int frames = 0;
	while (Frame(layer, 0.1f) == 1u && frames < 50)
		++frames;
	EXPECT_EQ(frames, 8) << "frames 1 and 2 from the long first step, then 3 to 9; the end is found while rendering";
	EXPECT_EQ(asset->GetState(), Video::Ended);
	EXPECT_FALSE(asset->IsPlaying());
	// The state stays Ended across later frames, since nothing restarts it.
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Frame(layer, 0.1f), 0u) << "an ended video shows nothing";
	EXPECT_EQ(asset->GetState(), Video::Ended);
	layer.OnDetach();
}

// Twenty-five frames of 0.1 s run more than twice through the ten-picture clip, which shows one
// picture per 0.1 s.
TEST_F(VideoLayers, LoopingLayerKeepsSubmitting)
{
	auto asset = LoadVideo("LoadingScreen", "Gradient.mov");
	VideoLayer layer(asset, true);
	EXPECT_TRUE(asset->GetLoop());
	layer.OnAttach();
	int submitted = 0;
	for (int i = 0; i < 25; ++i)
		submitted += int(Frame(layer, 0.1f));
	EXPECT_GE(submitted, 24) << "at most the frame that found the end is skipped";
	// A looping video goes back to Ready at its end, so it is never left Ended.
	EXPECT_NE(asset->GetState(), Video::Ended);
	layer.OnDetach();
}

// Cursor visibility is not counted across layers. Whichever layer detaches shows the cursor again.
TEST_F(VideoLayers, EachLayerShowsOrHidesTheCursorOnItsOwnAttachAndDetach)
{
	VideoLayer first(LoadVideo("First", "Gradient.mov"), false);
	VideoLayer second(nullptr, false);
	SDL_ShowCursor(SDL_ENABLE);
	first.OnAttach();
	second.OnAttach();
	EXPECT_FALSE(CursorShown());
	second.OnDetach();
	EXPECT_TRUE(CursorShown()) << "shown although the first layer is still attached";
	first.OnDetach();
	EXPECT_TRUE(CursorShown());
}

namespace
{
	using Json = nlohmann::json;

	// Each char is cast to unsigned char first, so bytes above 127 become 128 to 255 rather than
	// negative numbers.
	Json TextBytes(std::string_view aText)
	{
		Json bytes = Json::array();
		for (char c : aText)
			bytes.push_back(static_cast<unsigned char>(c));
		return bytes;
	}

	// A graph whose events each print their own label.
	std::shared_ptr<ScriptAsset> PrintingScript(const std::vector<std::pair<const char*, const char*>>& aEvents)
	{
		// Each pair adds two nodes with ids id and id + 1: a CustomEventNode for the event and a
		// PrintString holding the label. One edge joins the event's Output pin to the print's
		// Input pin. AllEvents' six pairs give ids 1 to 12 and six edges.
		Json nodes = Json::array();
		Json edges = Json::array();
		int id = 1;
		for (const auto& [event, label] : aEvents)
		{
			nodes.push_back({{"id", id}, {"type", "CustomEventNode"}, {"evt", event}, {"pos", {{"x", 0}, {"y", 0}}}, {"pins", nullptr}});
			nodes.push_back({{"id", id + 1}, {"type", "PrintString"}, {"pos", {{"x", 0}, {"y", 0}}},
				{"pins", {{{"name", "String"}, {"dynamic", false}, {"value", TextBytes(label)}}}}});
			edges.push_back({{"fromPin", "Output"}, {"fromNode", id}, {"toPin", "Input"}, {"toNode", id + 1}});
			id += 2;
		}
		auto script = std::make_shared<ScriptAsset>();
		script->SetName("VS_TestCutscene");
		// The graph is stored as BSON in the asset's bytes, which the CutsceneLayer constructor
		// reads.
		script->GetBytes() = Json::to_bson(Json{{"nodes", nodes}, {"edges", edges}});
		return script;
	}

	// The listed order differs from the printed order "tick, w, space, esc", so the output order
	// checked below comes from the layer, not from the node order.
	const std::vector<std::pair<const char*, const char*>> AllEvents = {{"OnCutsceneEnd", "end"}, {"InputEventESCAPE", "esc"},
		{"TickEvent", "tick"}, {"InputEventW", "w"}, {"OnCutsceneBegin", "begin"}, {"InputEventSPACE", "space"}};

	class CutsceneLayers : public VideoLayers
	{
	protected:
		// The static local runs the registration lambda only on the first SetUp in the process, so
		// the builtins are registered once for all tests.
		void SetUp() override
		{
			VideoLayers::SetUp();
			static const bool registered = [] {
				RegisterScriptGraphBuiltins();
				RegisterScriptGraphEngineTypes();
				return true;
			}();
			(void)registered;
		}

		// One frame's printed events.
		std::string FrameOutput(Layer& aLayer, float aDeltaTime)
		{
			// Only stdout printed during this one Frame is returned, so each frame's events can be
			// compared on their own.
			CaptureStdout();
			Frame(aLayer, aDeltaTime);
			return GetCapturedStdout();
		}
	};
}

TEST_F(CutsceneLayers, EventsArriveInOrderAndTheEndArrivesOnce)
{
	CutsceneLayer layer(LoadVideo("Intro", "Gradient.mov"), PrintingScript(AllEvents));
	ASSERT_NE(layer.GetScriptGraph(), nullptr);
	EXPECT_EQ(layer.GetName(), "Cutscene Layer");
	EXPECT_FALSE(layer.GetVideoPlayer()->GetLoop());

	// The begin event fires inside OnAttach, before any frame.
	CaptureStdout();
	layer.OnAttach();
	EXPECT_EQ(GetCapturedStdout(), "begin\n");
	// The layer passes itself to the graph as a Layer* argument named "Cutscene Layer".
	const ScriptGraphValue* self = layer.GetArguments().Find("Cutscene Layer");
	ASSERT_NE(self, nullptr);
	ASSERT_TRUE(self->Holds<Layer*>());
	EXPECT_EQ(self->Get<Layer*>(), &layer);

	// Each frame fires these four events. The frame that finds the video's end adds "end" after
	// them.
	const std::string everyFrame = "tick\nw\nspace\nesc\n";
	int frames = 0;
	std::string output;
	// The loop continues while a frame prints exactly the four per-frame events. It stops at the
	// first frame whose output differs.
	while ((output = FrameOutput(layer, 0.1f)) == everyFrame && frames < 50)
		++frames;
	EXPECT_EQ(output, everyFrame + "end\n") << "after " << frames << " frames";
	EXPECT_EQ(layer.GetVideoPlayer()->GetState(), Video::Ended);
	// "Delta Time" holds the last frame's delta. Exact float equality holds because the same 0.1f
	// is passed each frame.
	const ScriptGraphValue* delta = layer.GetArguments().Find("Delta Time");
	ASSERT_NE(delta, nullptr);
	EXPECT_EQ(delta->Get<float>(), 0.1f);

	// The layer stays on the stack while the graph's pop waits: no second end.
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(FrameOutput(layer, 0.1f), everyFrame);

	// A video started again ends again.
	layer.GetVideoPlayer()->Start();
	// The frame count is reset, so the cap of 50 applies to the second run as well.
	frames = 0;
	while ((output = FrameOutput(layer, 0.1f)) == everyFrame && frames < 50)
		++frames;
	EXPECT_EQ(output, everyFrame + "end\n");

	// Detaching drops the graph and shows the cursor again.
	layer.OnDetach();
	EXPECT_EQ(layer.GetScriptGraph(), nullptr);
	EXPECT_TRUE(CursorShown());
}

TEST_F(CutsceneLayers, GraphWithOnlyTheEndEventHearsNothingElse)
{
	// Fifteen frames of 0.2 s cover the one-second clip, so the end must print exactly once and
	// nothing else prints.
	CutsceneLayer layer(LoadVideo("Intro", "Gradient.mov"), PrintingScript({{"OnCutsceneEnd", "end"}}));
	CaptureStdout();
	layer.OnAttach();
	std::string output = GetCapturedStdout();
	for (int i = 0; i < 15; ++i)
		output += FrameOutput(layer, 0.2f);
	EXPECT_EQ(output, "end\n");
	EXPECT_EQ(layer.GetArguments().Find("Cutscene Layer"), nullptr) << "set only for the begin event";
}

// With no video, nothing can end. Each one-second frame prints the four per-frame events and never
// "end".
TEST_F(CutsceneLayers, CutsceneWithoutAVideoNeverEnds)
{
	CutsceneLayer layer(nullptr, PrintingScript(AllEvents));
	EXPECT_EQ(layer.GetName(), "Cutscene Layer");
	CaptureStdout();
	layer.OnAttach();
	EXPECT_EQ(GetCapturedStdout(), "begin\n");
	EXPECT_FALSE(CursorShown());
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(FrameOutput(layer, 1.0f), "tick\nw\nspace\nesc\n");
	layer.OnDetach();
}

TEST_F(CutsceneLayers, MissingOrBrokenScriptLeavesOnlyTheVideo)
{
	// The three scripts are a null asset, bytes that do not load as a graph, and a BSON graph
	// naming a node type that is not registered. Each must leave the layer with no graph but a
	// working video.
	auto broken = std::make_shared<ScriptAsset>();
	broken->GetBytes() = {0x05, 0x00, 0x00, 0x00, 0x7F, 0x13};
	auto unknownNode = std::make_shared<ScriptAsset>();
	unknownNode->GetBytes() = Json::to_bson(Json{{"nodes", {{{"id", 1}, {"type", "NoSuchNode"}, {"pins", nullptr}}}}});
	for (const std::shared_ptr<ScriptAsset>& script : {std::shared_ptr<ScriptAsset>(), broken, unknownNode})
	{
		// Whatever the constructor prints while rejecting a script is captured and thrown away, so
		// it does not mix with the test's output.
		CaptureStdout();
		CutsceneLayer layer(LoadVideo("Intro", "Gradient.mov"), script);
		GetCapturedStdout();
		EXPECT_EQ(layer.GetScriptGraph(), nullptr);
		layer.OnAttach();
		size_t submitted = 0;
		for (int i = 0; i < 15; ++i)
			submitted += Frame(layer, 0.2f);
		// Fifteen frames of 0.2 s are enough for the clip to play and reach Ended without a graph.
		EXPECT_GT(submitted, 0u) << "the video still plays";
		EXPECT_EQ(layer.GetVideoPlayer()->GetState(), Video::Ended);
		layer.OnDetach();
	}
}
