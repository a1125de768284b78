/*
 * A test fixture that gives each test its own empty temporary folder and deletes it afterwards,
 * plus helpers that build mesh data for a SceneWriter. Write drops raw bytes into that folder
 * under a given name and returns the full path. AddTriangle adds a mesh node with a single
 * triangle to a scene. Cube returns a spec for an eight-point, six-quad mesh.
 */
#pragma once
// Writes FBX fixtures authored with the test writer into a fresh folder.
#include "FbxWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Korvel::FbxTest
{
	class FbxFiles : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static std::atomic<int> counter{ 0 };
			// The process id keeps runs in separate processes apart, and the atomic counter keeps
			// fixtures in one process apart; for example, the third fixture in process 1234 gets
			// korvel_fbx_1234_2.
			myDir = std::filesystem::temp_directory_path() / ("korvel_fbx_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
			std::filesystem::create_directories(myDir);
		}

		void TearDown() override
		{
			std::error_code ec;
			// The error_code overload makes a failed removal leave the folder behind rather than
			// throw from teardown.
			std::filesystem::remove_all(myDir, ec);
		}

		std::filesystem::path Write(const std::string& aName, const std::string& aBytes)
		{
			const std::filesystem::path path = myDir / aName;
			// Binary mode writes the bytes unchanged, and the temporary stream closes at the end
			// of this statement, so the file is complete before the path is returned.
			std::ofstream(path, std::ios::binary).write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
			return path;
		}

		std::filesystem::path myDir;
	};

	// A unit triangle mesh node named aName below aParent.
	inline int64_t AddTriangle(SceneWriter& aWriter, const std::string& aName, int64_t aParent = 0, double aX = 0)
	{
		const int64_t node = aWriter.AddNode(aName, "Mesh", aParent);
		MeshSpec m;
		m.points = { { aX, 0, 0 }, { aX + 1, 0, 0 }, { aX, 1, 0 } };
		m.polygons = { { 0, 1, 2 } };
		// Nine values give one (0,0,1) normal for each of the three points.
		m.normals = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1, 0, 0, 1 }, {} } };
		m.uvs = { Layer{ "ByControlPoint", "Direct", { 0, 0, 1, 0, 0, 1 }, {} } };
		aWriter.AddMesh(node, m);
		return node;
	}

	// A cube of side 2 around the origin, per-face normals and one UV square per face.
	inline MeshSpec Cube()
	{
		MeshSpec m;
		m.points = { { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, 1 }, { 1, -1, 1 }, { 1, 1, 1 }, { -1, 1, 1 } };
		m.polygons = { { 0, 3, 2, 1 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 2, 3, 7, 6 }, { 1, 2, 6, 5 }, { 0, 4, 7, 3 } };
		const double faceNormals[6][3] = { { 0, 0, -1 }, { 0, 0, 1 }, { 0, -1, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { -1, 0, 0 } };
		// The four UV values are the corners (0,0), (1,0), (1,1) and (0,1) of a unit square; the
		// loop below fills in their indices.
		Layer normals, uvs{ "ByPolygonVertex", "IndexToDirect", { 0, 0, 1, 0, 1, 1, 0, 1 }, {} };
		for (int f = 0; f < 6; ++f)
			for (int k = 0; k < 4; ++k)
			{
				// Each face normal is repeated for all four corners, giving 24 normals, or 72
				// doubles.
				normals.direct.insert(normals.direct.end(), { faceNormals[f][0], faceNormals[f][1], faceNormals[f][2] });
				// Corner k of every face points at square corner k, so each face maps to the whole
				// UV square.
				uvs.index.push_back(k);
			}
		m.normals = { normals };
		m.uvs = { uvs };
		return m;
	}
}
