#pragma once
// The object graph of one FBX file: the node tree with transforms and
// attributes, meshes with their layer elements, skins, materials, bind poses
// and animation. Built by LoadScene; all objects are owned by the Scene.
#include <Platform/Fbx/Document.h>
#include <Platform/Fbx/Math.h>

#include <filesystem>
#include <map>

namespace Korvel::Fbx
{
	class Scene;
	struct Node;

	inline constexpr int64_t theTicksPerSecond = 46186158000;

	// Ear clipping costs up to the square of a polygon's corners per ear: the
	// polygons of one file spend at most this many corner tests on it, so a
	// hostile file of many costly polygons cannot stall an import; past it
	// polygons are split as fans.
	inline constexpr uint64_t theEarClippingBudget = 50'000'000;

	// What ear clipping may still spend, and how many polygons it left as
	// fans because nothing was left (a fan may flip a concave polygon).
	struct ClippingBudget
	{
		uint64_t cornerTests = theEarClippingBudget;
		uint64_t fannedPastBudget = 0;
	};

	enum class AttributeType { None, Null, Skeleton, Mesh, LodGroup, Other };
	enum class MappingMode { None, ByControlPoint, ByPolygonVertex, ByPolygon, ByEdge, AllSame };
	enum class ReferenceMode { Direct, Index, IndexToDirect };

	// One layer element (normals, tangents, binormals, UVs or colours):
	// `components` doubles per direct entry and an optional index array.
	struct LayerElement
	{
		std::string name;
		MappingMode mapping = MappingMode::None;
		ReferenceMode reference = ReferenceMode::Direct;
		int components = 3;
		std::vector<double> direct;
		std::vector<int32_t> index;

		size_t DirectCount() const { return components > 0 ? direct.size() / components : 0; }
		// Direct entry i, zeros when i is out of range (files mark missing
		// values with -1 indices).
		std::array<double, 4> DirectAt(int64_t i) const
		{
			std::array<double, 4> out{ 0, 0, 0, 0 };
			if (i < 0 || static_cast<size_t>(i) >= DirectCount())
				return out;
			const double* at = direct.data() + static_cast<size_t>(i) * static_cast<size_t>(components);
			for (int c = 0; c < components && c < 4; ++c)
				out[static_cast<size_t>(c)] = at[c];
			return out;
		}
		int64_t IndexAt(int64_t i) const { return i >= 0 && static_cast<size_t>(i) < index.size() ? index[i] : -1; }
	};

	struct MaterialElement
	{
		MappingMode mapping = MappingMode::AllSame;
		ReferenceMode reference = ReferenceMode::IndexToDirect;
		std::vector<int32_t> indices; // the node's material slot per polygon
	};

	struct Cluster
	{
		Node* link = nullptr;
		std::vector<int32_t> indices;
		std::vector<double> weights;
		Matrix transform;     // the mesh's global matrix at bind time
		Matrix transformLink; // the bone's global matrix at bind time
	};

	struct Skin
	{
		std::vector<Cluster*> clusters;
	};

	struct Mesh
	{
		std::string name;
		std::vector<Vec4> controlPoints;
		std::vector<int32_t> polygonVertices; // control point of each polygon corner
		std::vector<uint32_t> polygonStarts{ 0 }; // one more than the polygon count
		std::vector<LayerElement> normals, tangents, binormals, uvs, colors;
		std::vector<MaterialElement> materials;
		std::vector<Skin*> skins;

		// These accessors run for every corner of every import: inline.
		int32_t PolygonCount() const { return static_cast<int32_t>(polygonStarts.size() - 1); }
		int32_t PolygonSize(int32_t p) const
		{
			if (p < 0 || p >= PolygonCount())
				return 0;
			return static_cast<int32_t>(polygonStarts[static_cast<size_t>(p) + 1] - polygonStarts[static_cast<size_t>(p)]);
		}
		// Control point of corner k of polygon p, -1 when either is out of range.
		int32_t PolygonVertex(int32_t p, int32_t k) const
		{
			const int64_t v = PolygonVertexIndex(p, k);
			return v < 0 ? -1 : polygonVertices[static_cast<size_t>(v)];
		}
		// Index of corner k of polygon p among all corners, -1 when out of range.
		int64_t PolygonVertexIndex(int32_t p, int32_t k) const
		{
			if (k < 0 || k >= PolygonSize(p))
				return -1;
			return static_cast<int64_t>(polygonStarts[static_cast<size_t>(p)]) + k;
		}
		// Entry of UV element 0 used by corner k of polygon p: the index array's
		// value (index-to-direct) or the entry number itself (direct), by the
		// element's mapping; -1 when there is no UV element or no such corner.
		int64_t TextureUVIndex(int32_t p, int32_t k) const;
		// Direct-array entry of an element for corner k of polygon p under the
		// element's mapping and reference modes, -1 when there is none.
		int64_t ElementEntry(const LayerElement& aElement, int32_t p, int32_t k) const
		{
			int64_t entry = -1;
			switch (aElement.mapping)
			{
			case MappingMode::ByControlPoint: entry = PolygonVertex(p, k); break;
			case MappingMode::ByPolygonVertex: entry = PolygonVertexIndex(p, k); break;
			case MappingMode::ByPolygon: entry = p >= 0 && p < PolygonCount() ? p : -1; break;
			case MappingMode::AllSame: entry = 0; break;
			default: return -1;
			}
			if (entry < 0)
				return -1;
			return aElement.reference == ReferenceMode::Direct ? entry : aElement.IndexAt(entry);
		}

		// Replaces every polygon by triangles (ear clipping on the polygon's
		// plane, a fan when clipping finds no ear) and remaps the elements.
		// Legacy mode fails, leaving the mesh as it was, on a polygon with fewer
		// than three corners; the other mode drops such polygons. Both fail on
		// elements mapped by edge, which cannot follow new triangles.
		bool Triangulate(bool aLegacy);
		// The same, spending ear clipping's corner tests from aBudget and
		// counting there the polygons split as fans because it ran out (not
		// those without an ear nor those past 256 corners, fans at any
		// budget). The other form spends from a budget of its own.
		bool Triangulate(bool aLegacy, ClippingBudget& aBudget);
		// Reverses the corner order of every polygon (its first corner stays
		// first) and moves the values of elements mapped by polygon vertex
		// with their corners, so each corner keeps its normal, UV and colour.
		void ReverseWinding();
		// Adds one UV element mapped by polygon vertex, every corner at (0, 0).
		void InitTextureUV();
		// Adds tangents and binormals mapped by polygon vertex from UV element
		// aUVSet and the normals; an element already present is kept unless
		// aOverwrite. Fails without that UV element or without normals.
		bool GenerateTangentsData(int aUVSet, bool aOverwrite);
	};

	struct Material
	{
		uint64_t id = 0;
		std::string name;
	};

	struct AnimCurve
	{
		std::vector<int64_t> times; // ascending, in ticks
		std::vector<float> values;
		std::vector<uint32_t> flags;              // per key
		std::vector<std::array<float, 4>> data;   // per key: right slope, next left slope, weights
		float defaultValue = 0;

		// Keys before the first or after the last hold their value; constant
		// keys hold (or take the next key's value with the constant-next flag),
		// linear keys blend, cubic keys follow a Hermite segment of the key's
		// right slope and the next key's left slope (in units per second).
		// Tangent weights are not applied.
		double Evaluate(int64_t aTime) const;
	};

	struct AnimCurveNode
	{
		std::string property;
		Vec3 defaults;
		std::array<AnimCurve*, 3> curves{};
		Vec3 Evaluate(int64_t aTime) const;
	};

	struct AnimLayer
	{
		std::string name;
		std::vector<AnimCurveNode*> curveNodes;
	};

	struct AnimStack
	{
		std::string name;
		bool hasLocalTime = false;
		int64_t localStart = 0, localStop = 0;
		std::vector<AnimLayer*> layers;
	};

	struct TakeInfo
	{
		std::string name;
		int64_t localStart = 0, localStop = 0;
	};

	enum class InheritType { RrSs = 0, RSrs = 1, Rrs = 2 };

	struct Node
	{
		uint64_t id = 0;
		std::string name;
		AttributeType type = AttributeType::None;
		Node* parent = nullptr;
		std::vector<Node*> children;
		Mesh* mesh = nullptr;
		std::vector<Material*> materials;
		const Scene* scene = nullptr;

		Vec3 translation, rotation, scaling{ 1, 1, 1 };
		Vec3 rotationOffset, rotationPivot, scalingOffset, scalingPivot;
		Vec3 preRotation, postRotation;
		RotationOrder rotationOrder = RotationOrder::XYZ;
		bool rotationActive = false;
		InheritType inheritType = InheritType::RSrs;
		Vec3 geometricTranslation, geometricRotation, geometricScaling{ 1, 1, 1 };
		// Animated channels of the scene's first animation stack (the first
		// layer that animates a property wins).
		AnimCurveNode* animTranslation = nullptr;
		AnimCurveNode* animRotation = nullptr;
		AnimCurveNode* animScaling = nullptr;

		// The local transform from the transform chain at a time in ticks:
		// scaling about its pivot and offset, then rotation (post-rotation
		// inverse, rotation in its order, pre-rotation) about its pivot and
		// offset, then translation. Pre- and post-rotation and the rotation
		// order apply only when RotationActive is set. Results are in the
		// scene's converted axes and units.
		Matrix EvaluateLocalTransform(int64_t aTime) const;
		// Composed up the parent chain by each node's inherit type.
		Matrix EvaluateGlobalTransform(int64_t aTime) const;
		// Geometric translation, rotation (XYZ) and scaling of the node's mesh.
		Matrix GeometricTransform() const;

		Matrix RawLocal(int64_t aTime) const;
		Matrix RawGlobal(int64_t aTime) const;
	};

	struct GlobalSettings
	{
		int upAxis = 1, upAxisSign = 1, frontAxis = 2, frontAxisSign = 1, coordAxis = 0, coordAxisSign = 1;
		double unitScaleFactor = 1.0; // centimetres per file unit
		int timeMode = 0;
		double customFrameRate = -1.0;
	};

	struct AxisSystem
	{
		int upAxis = 1, upSign = 1, frontAxis = 2, frontSign = -1, coordAxis = 0, coordSign = 1;
		// Y up, X right, front along -Z as FBX signs it: left-handed, the
		// system the engine renders in.
		static AxisSystem DirectX() { return {}; }
	};

	struct BindPose
	{
		std::string name;
		std::vector<std::pair<Node*, Matrix>> nodes;
	};

	class Scene
	{
	public:
		Node* GetRootNode() const { return myRoot; }
		const GlobalSettings& GetGlobalSettings() const { return mySettings; }
		const std::vector<Material*>& GetMaterials() const { return myMaterials; }
		const std::vector<AnimStack*>& GetAnimStacks() const { return myStacks; }
		const std::vector<BindPose>& GetBindPoses() const { return myPoses; }
		const TakeInfo* GetTakeInfo(std::string_view aName) const;
		// First node of that name in depth-first order from the root.
		Node* FindNodeByName(std::string_view aName) const;
		// Frames per second of the time mode; 0 when the mode is unknown or its
		// custom rate is not a positive number.
		double GetFrameRate() const;
		// All nodes reachable from the root, depth first, parents first.
		const std::vector<Node*>& GetNodes() const { return myWalk; }

		// Scales every length by the file unit's size in centimetres: control
		// points, cluster and bind matrices, and (at evaluation) translations,
		// offsets and pivots. Rotations and scales are unchanged.
		void ConvertToCentimetres();
		// Changes the basis of all geometry and transforms to aTarget: points
		// and normals are mapped, matrices conjugated. Axis settings that name
		// no valid system are left alone. A change that mirrors (right- to
		// left-handed or back) also reverses every polygon's winding, so
		// polygons keep winding with their normals.
		void ConvertAxes(const AxisSystem& aTarget);
		// Triangulates every mesh; false when any mesh failed (others are done).
		// The meshes spend one ear-clipping budget, the scene's, over every
		// call.
		bool Triangulate(bool aLegacy);
		// What is left of that budget; set lower, polygons become fans sooner.
		uint64_t EarClippingBudget() const { return myClipping.cornerTests; }
		void SetEarClippingBudget(uint64_t aCornerTests) { myClipping.cornerTests = aCornerTests; }
		// Polygons split as fans so far because the budget had run out.
		uint64_t PolygonsFannedPastBudget() const { return myClipping.fannedPastBudget; }
		// Drops every mesh's layer elements (normals, tangents, binormals, UVs,
		// colours, materials), for imports that read positions only.
		void DropLayerElements();

		// Scene conversion applied to evaluated transforms: M' = C^-1 M C.
		Matrix myConversion;
		Matrix myConversionInverse;

	private:
		friend class SceneBuilder;
		void ApplyConversion(const Matrix& aPoints, const Matrix& aDirections);

		Node* myRoot = nullptr;
		GlobalSettings mySettings;
		ClippingBudget myClipping;
		std::vector<std::unique_ptr<Node>> myNodeStore;
		std::vector<std::unique_ptr<Mesh>> myMeshStore;
		std::vector<std::unique_ptr<Skin>> mySkinStore;
		std::vector<std::unique_ptr<Cluster>> myClusterStore;
		std::vector<std::unique_ptr<Material>> myMaterialStore;
		std::vector<std::unique_ptr<AnimCurve>> myCurveStore;
		std::vector<std::unique_ptr<AnimCurveNode>> myCurveNodeStore;
		std::vector<std::unique_ptr<AnimLayer>> myLayerStore;
		std::vector<std::unique_ptr<AnimStack>> myStackStore;
		std::vector<Material*> myMaterials;
		std::vector<AnimStack*> myStacks;
		std::vector<TakeInfo> myTakes;
		std::vector<BindPose> myPoses;
		std::vector<Node*> myWalk;
	};

	struct LoadResult
	{
		std::unique_ptr<Scene> scene;
		std::string error; // empty on success
	};

	// Node trees deeper than this are refused as malformed.
	inline constexpr int theMaxNodeDepth = 512;

	LoadResult LoadScene(std::string_view aBytes);
	// The same, releasing the bytes as soon as the records are read.
	LoadResult LoadScene(std::string&& aBytes);
	// Builds the scene of a read document (which the build consumes).
	LoadResult LoadDocument(ReadResult aRead);
	LoadResult LoadSceneFile(const std::filesystem::path& aPath);
}
