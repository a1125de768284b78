#pragma once
// A small FBX writer for tests: records in memory, written as binary (any
// 7.x version, 32- or 64-bit offsets, optionally compressed arrays) or
// ASCII, plus a scene builder that authors the objects and connections of
// meshes, skeletons, skins, materials and animation.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::FbxTest
{
	struct Value
	{
		char type = 'I'; // C Y I L F D S R f d i l b, or N for an object name
		int64_t integer = 0;
		double real = 0;
		std::string text, objectClass;
		std::vector<int64_t> integers;
		std::vector<double> reals;

		static Value Int(int64_t v) { Value x; x.type = 'I'; x.integer = v; return x; }
		static Value Long(int64_t v) { Value x; x.type = 'L'; x.integer = v; return x; }
		static Value Double(double v) { Value x; x.type = 'D'; x.real = v; return x; }
		static Value String(std::string v) { Value x; x.type = 'S'; x.text = std::move(v); return x; }
		static Value Name(std::string name, std::string objectClass) { Value x; x.type = 'N'; x.text = std::move(name); x.objectClass = std::move(objectClass); return x; }
		static Value Doubles(std::vector<double> v) { Value x; x.type = 'd'; x.reals = std::move(v); return x; }
		static Value Floats(std::vector<double> v) { Value x; x.type = 'f'; x.reals = std::move(v); return x; }
		static Value Ints(std::vector<int64_t> v) { Value x; x.type = 'i'; x.integers = std::move(v); return x; }
		static Value Longs(std::vector<int64_t> v) { Value x; x.type = 'l'; x.integers = std::move(v); return x; }
	};

	struct Record
	{
		std::string name;
		std::vector<Value> values;
		std::vector<Record> children;

		Record& Add(std::string aName, std::vector<Value> aValues = {})
		{
			children.push_back({ std::move(aName), std::move(aValues), {} });
			return children.back();
		}
	};

	struct BinaryOptions
	{
		uint32_t version = 7400;
		bool compress = true;
	};

	// Where things landed in a binary file, for tests that corrupt them.
	struct BinaryLayout
	{
		std::vector<size_t> recordStarts;  // each record's header, in write order
		std::vector<size_t> arrayHeaders;  // each array's (count, encoding, size) header
	};

	std::string WriteBinary(const Record& aRoot, const BinaryOptions& aOptions = {}, BinaryLayout* aLayout = nullptr);
	std::string WriteAscii(const Record& aRoot, uint32_t aVersion = 7400);

	// One layer element of a mesh.
	struct Layer
	{
		std::string mapping = "ByPolygonVertex";
		std::string reference = "Direct";
		std::vector<double> direct;
		std::vector<int64_t> index;
	};

	struct MeshSpec
	{
		std::vector<std::array<double, 3>> points;
		std::vector<std::vector<int>> polygons;
		std::vector<Layer> normals, tangents, binormals, uvs, colors;
		bool hasMaterialLayer = false;
		std::string materialMapping = "ByPolygon";
		std::vector<int64_t> materialIndices;
	};

	struct ClusterSpec
	{
		int64_t bone = 0;
		std::vector<int64_t> indices;
		std::vector<double> weights;
		// The mesh's and the bone's global bind matrices, translation in
		// elements 12 to 14; the file stores the first relative to the second.
		std::array<double, 16> transform{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
		std::array<double, 16> transformLink{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	};

	struct Key
	{
		double seconds = 0;
		double value = 0;
		uint32_t flags = 0x4; // linear
		double rightSlope = 0, nextLeftSlope = 0;
	};

	struct Transform
	{
		std::array<double, 3> t{ 0, 0, 0 }, r{ 0, 0, 0 }, s{ 1, 1, 1 };
	};

	class SceneWriter
	{
	public:
		SceneWriter();

		// Axis settings as FBX writes them; the default is the engine's own
		// system (Y up, X right, front -Z), which needs no conversion.
		int upAxis = 1, upAxisSign = 1, frontAxis = 2, frontAxisSign = -1, coordAxis = 0, coordAxisSign = 1;
		double unitScale = 1.0;
		int timeMode = 6; // 30 frames per second
		double customFrameRate = 0.0;

		// Model subclass: "Mesh", "LimbNode", "Null", "LodGroup", "Camera"...
		int64_t AddNode(const std::string& aName, const std::string& aSubclass, int64_t aParent = 0, const Transform& aTransform = {});
		// Extra Properties70 entries of a node: name, type and values.
		void SetNodeProperty(int64_t aNode, const std::string& aName, const std::string& aType, std::vector<Value> aValues);
		int64_t AddMesh(int64_t aNode, const MeshSpec& aMesh);
		int64_t AddMaterial(const std::string& aName);
		void Connect(int64_t aChild, int64_t aParent);
		void AddSkin(int64_t aGeometry, const std::vector<ClusterSpec>& aClusters);
		// A bind pose: each node with its global matrix at bind time.
		void AddBindPose(const std::string& aName, const std::vector<std::pair<int64_t, std::array<double, 16>>>& aNodes);
		// An animation stack with one layer; its take spans the given seconds
		// (written as take information unless aWriteTake is false).
		void AddStack(const std::string& aName, double aStart, double aStop, bool aWriteTake = true);
		// A curve on a node's "Lcl Translation", "Lcl Rotation" or "Lcl Scaling", axis 0..2.
		void AddCurve(int64_t aNode, const std::string& aProperty, int aAxis, const std::vector<Key>& aKeys);

		Record Build() const;
		std::string Binary(const BinaryOptions& aOptions = {}) const { return WriteBinary(Build(), aOptions); }
		std::string Ascii() const { return WriteAscii(Build()); }

	private:
		int64_t NextId() { return myNextId++; }

		int64_t myNextId = 1000;
		Record myObjects;
		Record myConnections;
		std::vector<std::pair<int64_t, size_t>> myModelIndex; // node id -> object record position
		int64_t myLayer = 0;
		std::vector<std::pair<std::string, std::pair<double, double>>> myTakes;
		std::vector<std::pair<std::pair<int64_t, std::string>, int64_t>> myCurveNodes;
	};

	// A minimal file with no objects (a scene with nothing in it).
	std::string EmptySceneBinary();

	// The corners of a star in the x-y plane, counter-clockwise, every
	// other one reflex (radius 2, then 1): an outline ear clipping must
	// work through corner by corner.
	std::vector<std::array<double, 3>> StarCorners(int aCorners);
}
