#include "login/login.h"

char username[16];
char password[16];

int have_language = 0;
int rules_accepted = 0;

int build_login_window(int width, int height) {
  (void)width;
  (void)height;
  return -1;
}
void prepare_login_screen() {}
