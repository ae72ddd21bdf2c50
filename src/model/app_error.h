#pragma once

#include <stdexcept>
#include <string>

namespace model {

// The program's single error type; the window layer catches it and shows what() to the user.
class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace model
