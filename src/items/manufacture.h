// Manufacture and recipes.
#pragma once

void cleanup_manufacture();
