#pragma once

// Whether a name is already taken on one side of a directory of the comparison tree, for the
// create and rename commands. Only that side's items count, and names are compared exactly:
// a name that exists only on the other side, or differs in case, is free.

#include "engine/compare/ModelNode.h"

#include <memory>
#include <string>

namespace mirsand {

class NameExistsChecker
{
public:
    virtual ~NameExistsChecker() = default;
    virtual bool Exists(const std::string &name) const = 0;
};

class LocalNameExistsChecker : public NameExistsChecker
{
public:
    explicit LocalNameExistsChecker(std::shared_ptr<DirectoryModelNode> directory)
        : m_directory(std::move(directory))
    {}
    bool Exists(const std::string &name) const override;

private:
    std::shared_ptr<DirectoryModelNode> m_directory;
};

class ServerNameExistsChecker : public NameExistsChecker
{
public:
    explicit ServerNameExistsChecker(std::shared_ptr<DirectoryModelNode> directory)
        : m_directory(std::move(directory))
    {}
    bool Exists(const std::string &name) const override;

private:
    std::shared_ptr<DirectoryModelNode> m_directory;
};

} // namespace mirsand
