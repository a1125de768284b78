// Bakes the first animation take of a file: every frame of the file's own
// frame rate, local and global transforms of bones and sockets, event flags.
#include <Korvel/assets/FbxLoader.h>

#include <Platform/Fbx/Scene.h>

#include <cmath>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>

namespace Korvel
{
	namespace
	{
		// Whole frames of a time at a rate, truncated toward zero as FBX
		// counts them; the small bias keeps exact frame times on their frame.
		int64_t FrameOf(int64_t aTicks, double aRate)
		{
			// frames = ticks x rate / ticks per second. A time meant to be exactly frame 2 may
			// come out as 1.9999999; the bias lifts it to 2.000001, which truncates to 2. For -2.5
			// the bias gives -2.500001, which truncates toward zero to -2. The clamp keeps the
			// value inside int64_t before the cast.
			const double frames = static_cast<double>(aTicks) * aRate / static_cast<double>(Fbx::theTicksPerSecond);
			const double biased = frames + (frames >= 0 ? 1e-6 : -1e-6);
			return static_cast<int64_t>(std::clamp(std::trunc(biased), -1e15, 1e15));
		}

		int64_t TimeOfFrame(int64_t aFrame, double aRate)
		{
			// The inverse of FrameOf, rounded to the nearest tick.
			return static_cast<int64_t>(std::llround(static_cast<double>(aFrame) * static_cast<double>(Fbx::theTicksPerSecond) / aRate));
		}
	}

	// Defined beside the mesh import; shared opening and ending steps.
	namespace FbxImportSteps
	{
		bool Open(const std::filesystem::path& aPath, FbxImportResult& aResult, std::unique_ptr<Fbx::Scene>& aScene, std::string& aError);
		void Finish(const std::filesystem::path& aPath, FbxImportResult& aResult, const std::string& aError);
		std::unique_lock<std::mutex> Lock();
	}

	FbxImportResult FbxLoader::ImportAnimation(const std::filesystem::path& aPath, FbxAnimationData& aOutData)
	{
		// Holds the loader mutex for the whole import, so no other import or budget change runs
		// while this scene is in use.
		auto lock = FbxImportSteps::Lock();
		FbxImportResult result;
		std::unique_ptr<Fbx::Scene> scene;
		std::string error;
		if (!FbxImportSteps::Open(aPath, result, scene, error))
			return result;
		if (!scene)
		{
			// No scene means the reader failed; Finish turns its error text into SdkError.
			FbxImportSteps::Finish(aPath, result, error);
			return result;
		}
		// Axes are converted before the skeleton is collected, because socket matrices are taken
		// from global transforms evaluated at that time.
		scene->ConvertAxes(Fbx::AxisSystem::DirectX());

		FbxSkeleton skeleton;
		std::vector<FbxEventNode> events;
		std::vector<FbxSocket> sockets;
		if (!CollectSkeletonNodes(scene->GetRootNode(), result, skeleton, events, sockets, -1))
		{
			// Returned without Finish, so this code is not reported as a load fault.
			result.code = static_cast<uint8_t>(FbxImportCode::NoSkeleton);
			return result;
		}
		for (const FbxEventNode& e : events)
			aOutData.eventNames.push_back(e.name);
		if (scene->GetAnimStacks().empty())
		{
			result.code = static_cast<uint8_t>(FbxImportCode::NoAnimationStack);
			return result;
		}
		const Fbx::AnimStack& stack = *scene->GetAnimStacks().front();
		aOutData.takeName = stack.name;
		const double rate = scene->GetFrameRate();
		// Zero or a negative rate would break the tick-to-frame division in TimeOfFrame.
		if (rate <= 0.0)
		{
			FbxImportSteps::Finish(aPath, result, "the file's time mode has no usable frame rate");
			return result;
		}
		// The take's span; a file without take information for the stack
		// uses the stack's own local span (zero length when it has none).
		int64_t start = stack.localStart, stop = stack.localStop;
		if (const Fbx::TakeInfo* take = scene->GetTakeInfo(stack.name))
		{
			start = take->localStart;
			stop = take->localStop;
		}
		const int64_t firstFrame = FrameOf(start, rate);
		const int64_t lastFrame = FrameOf(stop, rate);
		// Both ends are counted: a take from 0 to exactly 1 second at 30 frames per second gives
		// frames 0 to 30, so 31 frames. A stop before the start gives 0 frames, and the import
		// still succeeds with no frames.
		const int64_t frameCount = lastFrame >= firstFrame ? lastFrame - firstFrame + 1 : 0;
		const int64_t sampled = static_cast<int64_t>(skeleton.bones.size() + sockets.size() + events.size());
		// frameCount * sampled is only worked out when frameCount is within theMaxFrames, because
		// || stops at the first true test.
		if (frameCount > theMaxFrames || frameCount * sampled > theMaxSamples)
		{
			FbxImportSteps::Finish(aPath, result, fmt::format("take of {} frames is too long to bake", frameCount));
			return result;
		}
		aOutData.frameCount = static_cast<uint32_t>(frameCount);
		aOutData.frames.resize(static_cast<size_t>(frameCount));
		aOutData.frameRate = static_cast<float>(rate);
		// Taken from the raw ticks, not the frames: the 31-frame example above has a duration of
		// 1.0.
		aOutData.duration = static_cast<double>(stop) / Fbx::theTicksPerSecond - static_cast<double>(start) / Fbx::theTicksPerSecond;

		// Nodes are looked up once by their full node name; a name that is not found gives null,
		// and those bones and sockets get identity matrices.
		std::vector<const Fbx::Node*> boneNodes, socketNodes, eventNodes;
		for (const FbxBone& bone : skeleton.bones)
			boneNodes.push_back(scene->FindNodeByName(bone.nodeName));
		for (const FbxSocket& socket : sockets)
			socketNodes.push_back(scene->FindNodeByName(socket.nodeName));
		for (const FbxEventNode& e : events)
			eventNodes.push_back(scene->FindNodeByName(e.nodeName));

		for (int64_t k = 0; k < frameCount; ++k)
		{
			const int64_t time = TimeOfFrame(firstFrame + k, rate);
			FbxAnimationFrame& frame = aOutData.frames[static_cast<size_t>(k)];
			frame.localBoneTransforms.reserve(boneNodes.size());
			frame.globalBoneTransforms.reserve(boneNodes.size());
			for (size_t b = 0; b < boneNodes.size(); ++b)
			{
				const Fbx::Node* node = boneNodes[b];
				const auto local = node ? ToEngineMatrix(node->EvaluateLocalTransform(time)) : CommonUtilities::Matrix4x4<float>();
				const auto global = node ? ToEngineMatrix(node->EvaluateGlobalTransform(time)) : CommonUtilities::Matrix4x4<float>();
				// Keyed by the short name; emplace does not overwrite, so with a duplicate short
				// name the first bone's transform stays.
				frame.localBoneTransforms.emplace(skeleton.bones[b].name, local);
				frame.globalBoneTransforms.emplace(skeleton.bones[b].name, global);
			}
			for (size_t s = 0; s < socketNodes.size(); ++s)
			{
				const Fbx::Node* node = socketNodes[s];
				const auto local = node ? ToEngineMatrix(node->EvaluateLocalTransform(time)) : CommonUtilities::Matrix4x4<float>();
				const auto global = node ? ToEngineMatrix(node->EvaluateGlobalTransform(time)) : CommonUtilities::Matrix4x4<float>();
				// Sockets are keyed by their full node name, not by a short name.
				frame.localSocketTransforms.emplace(sockets[s].nodeName, local);
				frame.globalSocketTransforms.emplace(sockets[s].nodeName, global);
			}
			for (size_t e = 0; e < eventNodes.size(); ++e)
			{
				const Fbx::Node* node = eventNodes[e];
				if (!node)
					continue;
				const auto local = ToEngineMatrix(node->EvaluateLocalTransform(time));
				// Row 3 holds the translation in this row-vector layout; a local translation of
				// (0, 2, 0) sums to 2, so the event is on, and one at the origin is off.
				const float sum = local(3, 0) + local(3, 1) + local(3, 2);
				frame.events[events[e].name] = sum * sum > 0.0f;
			}
		}
		// The error is the reader's message from Open, so a scene that loaded with an error still
		// ends as SdkError; notes such as duplicate bone names give SuccessWithNotes.
		FbxImportSteps::Finish(aPath, result, error);
		return result;
	}
}
