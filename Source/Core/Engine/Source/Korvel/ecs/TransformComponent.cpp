#include <Korvel/ecs/TransformComponent.h>

#include <Korvel/ecs/ActorRegistry.h>
#include <Korvel/ecs/ComponentRef.h>
#include <Korvel/ecs/HierarchyComponents.h>
#include <Korvel/ecs/SaveDataComponent.h>
#include <Korvel/ecs/Scene.h>

#include <CommonUtilities/TransformMath.h>

#include <algorithm>
#include <cmath>

namespace Korvel
{
    TransformComponent::TransformComponent(TransformComponent&& aOther) noexcept
        : Component(std::move(aOther)), myCallbacks(std::move(aOther.myCallbacks)), myLocalMatrix(aOther.myLocalMatrix),
          myWorldMatrix(aOther.myWorldMatrix), myRotation(aOther.myRotation), myTargetRotation(aOther.myTargetRotation),
          myTargetPosition(aOther.myTargetPosition), myScale(aOther.myScale), myPosition(aOther.myPosition),
          myPositionSpeed(aOther.myPositionSpeed), myRotationRate(aOther.myRotationRate),
          myMovingToTarget(aOther.myMovingToTarget), myTurningToTarget(aOther.myTurningToTarget),
          myWorldDirty(aOther.myWorldDirty)
    {
    }

    TransformComponent& TransformComponent::operator=(TransformComponent&& aOther) noexcept
    {
        if (this != &aOther)
        {
            Component::operator=(std::move(aOther));
            myCallbacks = std::move(aOther.myCallbacks);
            myLocalMatrix = aOther.myLocalMatrix;
            myWorldMatrix = aOther.myWorldMatrix;
            myRotation = aOther.myRotation;
            myTargetRotation = aOther.myTargetRotation;
            myTargetPosition = aOther.myTargetPosition;
            myScale = aOther.myScale;
            myPosition = aOther.myPosition;
            myPositionSpeed = aOther.myPositionSpeed;
            myRotationRate = aOther.myRotationRate;
            myMovingToTarget = aOther.myMovingToTarget;
            myTurningToTarget = aOther.myTurningToTarget;
            myWorldDirty = aOther.myWorldDirty;
        }
        return *this;
    }

    const TransformComponent::Matrix4x4f& TransformComponent::GetWorldMatrix()
    {
        if (myWorldDirty)
        {
            if (HasParent())
            {
                myWorldMatrix = myLocalMatrix * GetParent()->GetWorldMatrix();
            }
            else
            {
                myWorldMatrix = myLocalMatrix;
            }
            myWorldDirty = false;
        }
        return myWorldMatrix;
    }

    TransformComponent::Vector3f TransformComponent::GetWorldPosition()
    {
        return HasParent() ? GetWorldMatrix().GetTranslation() : myPosition;
    }

    TransformComponent::Quaternionf TransformComponent::GetWorldRotation()
    {
        return HasParent() ? myRotation * GetParent()->GetWorldRotation() : myRotation;
    }

    TransformComponent::Vector3f TransformComponent::GetWorldRotationEuler()
    {
        return GetWorldRotation().ToEuler();
    }

    TransformComponent::Vector3f TransformComponent::GetWorldScale()
    {
        return HasParent() ? CommonUtilities::Multiply(GetParent()->GetWorldScale(), myScale) : myScale;
    }

    TransformComponent::Vector3f TransformComponent::GetForward() const
    {
        return myLocalMatrix.GetForward();
    }

    TransformComponent::Vector3f TransformComponent::GetUp() const
    {
        return myLocalMatrix.GetUp();
    }

    TransformComponent::Vector3f TransformComponent::GetLeft() const
    {
        return -myLocalMatrix.GetRight();
    }

    bool TransformComponent::HasParent() const
    {
        const Actor& owner = GetActor();
        return owner.IsValid() && owner.GetScene() != nullptr &&
               owner.GetScene()->HasComponent(owner.GetID(), GetComponentTypeID<ParentComponent>());
    }

    TransformComponent* TransformComponent::GetParent() const
    {
        const ActorID parent = GetActor().GetComponent<ParentComponent>()->myParent;
        return GetActorByID(parent).GetComponent<TransformComponent>();
    }

    const std::vector<ActorID>& TransformComponent::GetChildren() const
    {
        return GetActor().GetComponent<ChildComponent>()->myChildren;
    }

    void TransformComponent::SetLocalPosition(const Vector3f& aPosition)
    {
        myPosition = aPosition;
        UpdateLocalMatrix();
    }

    void TransformComponent::SetWorldPosition(const Vector3f& aPosition)
    {
        if (HasParent())
        {
            myPosition = CommonUtilities::TransformPoint(aPosition, Matrix4x4f::GetInverse(GetParent()->GetWorldMatrix()));
        }
        else
        {
            myPosition = aPosition;
        }
        UpdateLocalMatrix();
    }

    void TransformComponent::SetLocalRotation(const Quaternionf& aRotation)
    {
        myRotation = aRotation;
        UpdateLocalMatrix();
    }

    void TransformComponent::SetLocalRotationEuler(const Vector3f& aAngles)
    {
        myRotation = Quaternionf::FromEulerXYZ(aAngles.x, aAngles.y, aAngles.z);
        UpdateLocalMatrix();
    }

    void TransformComponent::SetWorldRotationEuler(const Vector3f& aAngles)
    {
        const Quaternionf rotation = Quaternionf::FromEulerXYZ(aAngles.x, aAngles.y, aAngles.z);
        if (HasParent())
        {
            myRotation = rotation * GetParent()->GetWorldRotation().GetInverse();
        }
        else
        {
            myRotation = rotation;
            UpdateLocalMatrix();
        }
        UpdateLocalMatrix();
    }

    void TransformComponent::Rotate(const Vector3f& aAngles)
    {
        myRotation = Quaternionf::FromEuler(aAngles) * myRotation;
        UpdateLocalMatrix();
    }

    void TransformComponent::SetLocalScale(const Vector3f& aScale)
    {
        myScale = aScale;
        UpdateLocalMatrix();
    }

    void TransformComponent::SetWorldScale(const Vector3f& aScale)
    {
        if (HasParent())
        {
            const Vector3f parentScale = GetParent()->GetWorldScale();
            const auto divide = [](float aValue, float aParent) { return aParent == 0.0f ? 1.0f : aValue / aParent; };
            myScale = { divide(aScale.x, parentScale.x), divide(aScale.y, parentScale.y), divide(aScale.z, parentScale.z) };
        }
        else
        {
            myScale = aScale;
        }
        UpdateLocalMatrix();
    }

    void TransformComponent::SetLocalMatrix(const Matrix4x4f& aMatrix)
    {
        CommonUtilities::DecomposeMatrix(aMatrix, myPosition, myRotation, myScale);
        UpdateLocalMatrix();
    }

    void TransformComponent::SaveState(TransformSaveState& aOut) const
    {
        aOut.localMatrix = myLocalMatrix;
        aOut.rotation = myRotation;
        aOut.scale = myScale;
    }

    void TransformComponent::MoveToTarget(const Vector3f& aTarget, float aSpeed)
    {
        myTargetPosition = aTarget;
        myPositionSpeed = aSpeed;
        myMovingToTarget = true;
    }

    void TransformComponent::TurnToTarget(const Quaternionf& aTarget, float aRate)
    {
        myTargetRotation = aTarget;
        myRotationRate = aRate;
        myTurningToTarget = true;
    }

    void TransformComponent::UpdateLocalMatrix()
    {
        // Zero, negative and NaN scales count as 1 in the matrix only.
        const auto effective = [](float aScale) { return aScale > 0.0f ? aScale : 1.0f; };
        const float scale[3] = { effective(myScale.x), effective(myScale.y), effective(myScale.z) };
        const Matrix4x4f rotation = myRotation.ToMatrix();
        for (int row = 0; row < 3; ++row)
        {
            myLocalMatrix.SetRow(row, rotation.GetRow(row) * scale[row]);
        }
        myLocalMatrix.SetRow(3, { myPosition.x, myPosition.y, myPosition.z, 1.0f });

        MarkWorldDirty();
        myCallbacks.Invoke(GetWorldMatrix());
    }

    void TransformComponent::MarkWorldDirty()
    {
        if (myWorldDirty)
        {
            return;
        }
        myWorldDirty = true;

        const Actor& owner = GetActor();
        Scene* scene = owner.GetScene();
        if (scene != nullptr && owner.HasComponent<ChildComponent>())
        {
            // A copy: a callback further down may relink children.
            const std::vector<ActorID> children = GetChildren();
            for (const ActorID id : children)
            {
                const Actor child = GetActorByID(id);
                if (!child.IsValid() || child.GetScene() == nullptr || !child.HasComponent<TransformComponent>())
                {
                    continue;
                }
                if (TransformComponent* transform = child.GetScene()->GetPool<TransformComponent>().Find(id))
                {
                    transform->MarkWorldDirty();
                }
            }
        }
        myCallbacks.Invoke(GetWorldMatrix());
    }

    void TransformComponent::Update(float aDeltaTime)
    {
        if (myMovingToTarget)
        {
            const float factor = aDeltaTime * myPositionSpeed;
            myPosition += (myTargetPosition - myPosition) * factor;
            if ((myTargetPosition - myPosition).LengthSqr() < 0.01f)
            {
                myMovingToTarget = false;
            }
            UpdateLocalMatrix();
        }
        UpdateRotationSmoothing(aDeltaTime);
    }

    void TransformComponent::UpdateRotationSmoothing(float aDeltaTime)
    {
        if (!myTurningToTarget)
        {
            return;
        }
        const float t = 1.0f - std::exp(-myRotationRate * aDeltaTime);
        const Quaternionf smoothed = CommonUtilities::Slerp(GetWorldRotation(), myTargetRotation, t);
        if (HasParent())
        {
            myRotation = smoothed * GetParent()->GetWorldRotation().GetInverse();
        }
        else
        {
            myRotation = smoothed;
            UpdateLocalMatrix();
        }
        UpdateLocalMatrix();

        const Quaternionf difference = GetWorldRotation().GetInverse() * myTargetRotation;
        const float w = std::clamp(difference.w, -1.0f, 1.0f);
        if (2.0f * std::acos(std::abs(w)) < 0.01f)
        {
            myTurningToTarget = false;
        }
    }

    void TransformComponent::OnStart()
    {
        const Actor& owner = GetActor();
        if (owner.GetScene() != nullptr && owner.HasComponent<SaveDataComponent>())
        {
            SaveDataComponent* saveData = owner.GetComponent<SaveDataComponent>();
            const ComponentRef<TransformComponent> self(owner);
            saveData->GetSaveList().Add([self]() {
                const TransformComponent* transform = self.Get();
                SaveDataComponent* store = ComponentRef<SaveDataComponent>(self.GetActor()).Get();
                if (transform == nullptr || store == nullptr)
                {
                    return;
                }
                auto* state = new TransformSaveState();
                transform->SaveState(*state);
                store->SetSnapshot(GetComponentTypeID<TransformComponent>(), state);
            });
            saveData->GetRestoreList().Add([self]() {
                TransformComponent* transform = self.Get();
                SaveDataComponent* store = ComponentRef<SaveDataComponent>(self.GetActor()).Get();
                if (transform == nullptr || store == nullptr)
                {
                    return;
                }
                const auto* state = store->FindSnapshot<TransformSaveState>(GetComponentTypeID<TransformComponent>());
                if (state == nullptr)
                {
                    return;
                }
                transform->myRotation = state->rotation;
                transform->myScale = state->scale;
                transform->UpdateLocalMatrix();
            });
        }
        UpdateLocalMatrix();
    }

    TransformComponent* Actor::GetTransform() const
    {
        return GetComponent<TransformComponent>();
    }

    CommonUtilities::Vector3<float> Actor::GetWorldPosition() const
    {
        return GetComponent<TransformComponent>()->GetWorldPosition();
    }

    const CommonUtilities::Matrix4x4<float>& Actor::GetLocalMatrix() const
    {
        return GetComponent<TransformComponent>()->GetLocalMatrix();
    }

    const CommonUtilities::Matrix4x4<float>& Actor::GetWorldMatrix() const
    {
        return GetComponent<TransformComponent>()->GetWorldMatrix();
    }

    void Actor::SetWorldPosition(const CommonUtilities::Vector3<float>& aPosition) const
    {
        GetComponent<TransformComponent>()->SetWorldPosition(aPosition);
    }

    void Actor::SetWorldRotationEuler(const CommonUtilities::Vector3<float>& aAngles) const
    {
        GetComponent<TransformComponent>()->SetWorldRotationEuler(aAngles);
    }
}
