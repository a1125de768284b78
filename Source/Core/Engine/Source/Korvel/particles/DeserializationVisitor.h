#pragma once
#include <Korvel/core/JsonDocument.h>
#include <Korvel/particles/Visitor.h>

#include <string>
#include <vector>

namespace Korvel
{
	// Reads the visits from a JSON object. A member that is missing or of
	// another kind leaves the value as it was. Where a file can only be
	// wrong (a vector component, curve key or range bound that is not a
	// number, a key time that is no integer, a key that is no object), the
	// first such fault is kept in GetError and nothing more is read.
	class DeserializationVisitor : public Visitor
	{
	public:
		explicit DeserializationVisitor(const JsonValue& aObject);

		using Visitor::Visit;
		void Visit(const char* aName, std::vector<std::shared_ptr<MaterialAsset>>& aMaterials) override;
		void Visit(const char* aName, uint64_t& aValue) override;
		void Visit(const char* aName, Curve<Vector4f>& aCurve) override;
		void Visit(const char* aName, Curve<Vector3f>& aCurve) override;
		void Visit(const char* aName, Curve<float>& aCurve) override;
		void Visit(const char* aName, Range<Vector3f>& aRange) override;
		void Visit(const char* aName, Range<float>& aRange) override;
		void Visit(const char* aName, float (&aValues)[16]) override;
		void Visit(const char* aName, CommonUtilities::Quaternion<float>& aValue) override;
		void Visit(const char* aName, Vector4f& aValue) override;
		void Visit(const char* aName, Vector3f& aValue) override;
		void Visit(const char* aName, std::string& aValue) override;
		void Visit(const char* aName, bool& aValue) override;
		void Visit(const char* aName, int32_t& aValue) override;
		void Visit(const char* aName, float& aValue) override;
		void VisitAssetName(const char* aName, std::string& aValue) override;

		bool BeginArray(const char* aName, size_t& aCount) override;
		void Element(size_t aIndex) override;
		void EndElement() override;
		void EndArray() override;

		// Empty while the object read cleanly.
		const std::string& GetError() const { return myError; }

	private:
		// The member of the current object, or null (also when the current
		// value is no object or a fault was found).
		const JsonValue* Find(const char* aName) const;
		void Fail(std::string aMessage);
		template <class T>
		void ReadCurve(const char* aName, Curve<T>& aCurve);
		// The components of the object member aName into aComponents: false
		// when it is absent or no object, or when a component is wrong (then
		// with its line).
		bool ReadVector(const char* aName, float* aComponents, int aCount);

		const JsonValue* myRoot;
		std::vector<const JsonValue*> myStack;
		std::string myError;
	};

	// JSON number readers of the particle files. A number beyond the float
	// range is held at the largest float of its sign.
	float JsonToFloat(const JsonValue& aNumber);
	// "x", "y", "z" (and "w") members that are present; false, with aError
	// set, when one of them is no number.
	bool ReadVectorComponents(const JsonValue& aObject, float* aComponents, int aCount, std::string& aError);
}
