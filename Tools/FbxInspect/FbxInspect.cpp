// Prints what the engine's FBX importer reads from a file: sub-meshes with
// their collision kinds and bounds, the skeleton with bind positions and
// sockets, and an animation take's frames, rate and events.
//
//     FbxInspect <file.fbx> [--frames]
#include <Korvel/assets/FbxLoader.h>

#include <CommonUtilities/Matrix4x4.h>

#include <fmt/core.h>

#include <string>

namespace
{
	using Matrix = CommonUtilities::Matrix4x4<float>;

	// Prints only the first three entries of row aRow after the label, with no newline, so a row
	// reads as a 3-vector; the fourth column is never shown.
	void PrintRow(const char* aLabel, const Matrix& aMatrix, int aRow)
	{
		fmt::print("{}({:.3f}, {:.3f}, {:.3f})", aLabel, aMatrix(aRow, 0), aMatrix(aRow, 1), aMatrix(aRow, 2));
	}

	void PrintMesh(const Korvel::FbxMeshData& aData)
	{
		for (const Korvel::FbxSubMesh& s : aData.subMeshes)
		{
			// The bounds start at ±1e30 so the first vertex replaces both; a sub-mesh with no
			// vertices prints these starting values unchanged.
			float lo[3] = { 1e30f, 1e30f, 1e30f }, hi[3] = { -1e30f, -1e30f, -1e30f };
			for (const Korvel::FbxVertex& v : s.vertices)
				for (int a = 0; a < 3; ++a)
				{
					lo[a] = std::min(lo[a], v.position[a]);
					hi[a] = std::max(hi[a], v.position[a]);
				}
			// The triangle count is the index count divided by 3, so leftover indices beyond a
			// multiple of three are dropped by the integer division.
			fmt::print("submesh {} material {} vertices {} triangles {} box ({:.1f}, {:.1f}, {:.1f})..({:.1f}, {:.1f}, {:.1f})\n", s.name, s.materialIndex,
				s.vertices.size(), s.indices.size() / 3, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
		}
		// These bounds come from the importer as stored, not from the per-sub-mesh boxes computed
		// above.
		fmt::print("bounds ({:.1f}, {:.1f}, {:.1f})..({:.1f}, {:.1f}, {:.1f})\n", aData.boundsMin[0], aData.boundsMin[1], aData.boundsMin[2],
			aData.boundsMax[0], aData.boundsMax[1], aData.boundsMax[2]);
		const Korvel::FbxSkeleton& sk = aData.skeleton;
		for (size_t i = 0; i < sk.bones.size(); ++i)
		{
			const Korvel::FbxBone& b = sk.bones[i];
			// b.offset is inverted, and rows 3 and 2 of the result are printed under "at" and "z".
			const Matrix bind = Matrix::GetInverse(b.offset);
			fmt::print("bone {} {} parent {} ", i, b.name, b.parent);
			PrintRow("at ", bind, 3);
			PrintRow(" z ", bind, 2);
			fmt::print("\n");
		}
		for (const auto& [name, socket] : sk.sockets)
			fmt::print("socket {} on bone {}\n", name, socket.parent);
	}

	void PrintAnimation(const Korvel::FbxAnimationData& aData, bool aFrames)
	{
		fmt::print("take {} frames {} rate {} duration {:.3f}\n", aData.takeName, aData.frameCount, aData.frameRate, aData.duration);
		// For each event name, every frame is scanned; a frame is listed only when its events map
		// holds the name with a true value, so a missing or false entry is skipped.
		for (const std::string& e : aData.eventNames)
		{
			fmt::print("event {} on frames", e);
			for (size_t f = 0; f < aData.frames.size(); ++f)
				if (const auto it = aData.frames[f].events.find(e); it != aData.frames[f].events.end() && it->second)
					fmt::print(" {}", f);
			fmt::print("\n");
		}
		// Without --frames the per-bone lines are left out, since they print one line for every
		// bone of every frame.
		if (!aFrames)
			return;
		for (size_t f = 0; f < aData.frames.size(); ++f)
			for (const auto& [bone, local] : aData.frames[f].localBoneTransforms)
			{
				fmt::print("frame {} {} ", f, bone);
				PrintRow("t ", local, 3);
				PrintRow(" x ", local, 0);
				PrintRow(" z ", local, 2);
				fmt::print("\n");
			}
	}
}

int main(int aArgc, char** aArgv)
{
	if (aArgc < 2)
	{
		fmt::print("usage: FbxInspect <file.fbx> [--frames]\n");
		return 2;
	}
	const std::string path = aArgv[1];
	const bool frames = aArgc > 2 && std::string(aArgv[2]) == "--frames";
	// The returned value is unused; the call comes before both imports and is paired with Shutdown
	// at the end.
	Korvel::FbxLoader::Get();
	Korvel::FbxMeshData mesh;
	const Korvel::FbxImportResult meshResult = Korvel::FbxLoader::ImportMesh(path, mesh, false, true);
	fmt::print("mesh import code {} {}\n", meshResult.code, meshResult.error);
	if (!meshResult.notes.empty())
		fmt::print("notes: {}\n", meshResult.DescribeNotes());
	if (meshResult.Succeeded())
		PrintMesh(mesh);
	Korvel::FbxAnimationData animation;
	// The animation import runs on the same file whether or not the mesh import succeeded.
	const Korvel::FbxImportResult animationResult = Korvel::FbxLoader::ImportAnimation(path, animation);
	fmt::print("animation import code {} {}\n", animationResult.code, animationResult.error);
	if (animationResult.Succeeded())
		PrintAnimation(animation, frames);
	Korvel::FbxLoader::Shutdown();
	// Either import succeeding gives exit code 0; both failing gives 1, and bad usage gives 2.
	return meshResult.Succeeded() || animationResult.Succeeded() ? 0 : 1;
}
