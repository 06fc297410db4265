/* Built as each kind of ELF file the process tests start: a program of any
   kind that starts exits with 5. */
int main(void) { return 5; }
